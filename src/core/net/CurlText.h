#pragma once
// Small pieces of libcurl use shared by the HTTP and FTP clients (worker thread).

#include <curl/curl.h>

#include <cstdint>
#include <string>

#include "net/NetTypes.h"

namespace qv::net {

// Collects a body in memory up to a cap; past the cap the transfer ends.
struct BodySink {
  std::string data;
  std::int64_t max = 0;
  bool overCap = false;
  // Sets CURLOPT_WRITEFUNCTION and CURLOPT_WRITEDATA to this sink.
  void Attach(CURL* easy, std::int64_t maxBytes);
};

// The failure kind of a libcurl result (None for CURLE_OK).
NetError KindOf(CURLcode code, bool overCap);
// libcurl's words for the failure: its error buffer when filled, else the code's text.
std::string CurlErrorText(CURLcode code, const char* errorBuffer);

}  // namespace qv::net
