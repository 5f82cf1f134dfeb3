/*
 * Names the error kinds and builds URL segments and error texts that carry no credential.
 */
#include "net/NetTypes.h"

#include <QByteArray>

#include <regex>

namespace qv::net {

const char* ErrorName(NetError error) {
  switch (error) {
    case NetError::None: return "None";
    case NetError::Cancelled: return "Cancelled";
    case NetError::Refused: return "Refused";
    case NetError::Connect: return "Connect";
    case NetError::Timeout: return "Timeout";
    case NetError::TooLarge: return "TooLarge";
    case NetError::HttpStatus: return "HttpStatus";
    case NetError::Cut: return "Cut";
    case NetError::ClosedByServer: return "ClosedByServer";
    case NetError::Remote: return "Remote";
    case NetError::LocalFile: return "LocalFile";
    case NetError::Unreadable: return "Unreadable";
    case NetError::Other: return "Other";
  }
  // Reached only for a value outside the enumerators.
  return "Other";
}

std::string PercentEncodeSegment(std::string_view segment) {
  // Qt's default keeps letters, digits and "-._~", so "a/b" becomes "a%2Fb".
  const QByteArray encoded = QByteArray(segment.data(), static_cast<qsizetype>(segment.size())).toPercentEncoding();
  return encoded.toStdString();
}

std::string Redacted(std::string text, std::initializer_list<std::string_view> secrets) {
  for (std::string_view secret : secrets) {
    if (secret.empty()) continue;
    // The search resumes after the inserted "***", so a secret found inside the replacement cannot
    // loop forever; "pw" in "pwpw" gives "******".
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
      text.replace(at, secret.size(), "***");
  }
  static const std::regex userInfo(R"(([A-Za-z][A-Za-z0-9+.-]*://)[^/@\s]*@)");
  return std::regex_replace(text, userInfo, "$1");
}

}  // namespace qv::net
