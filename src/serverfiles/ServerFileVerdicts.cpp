#include "ServerFileVerdicts.h"

#include <system_error>

#include "ServerLines.h"
#include "util/CheckedFile.h"

namespace qv {

std::string HtmlVerdict(const std::filesystem::path& copy) {
  TCheckedFile file;
  if (file.Open(copy, MaxServerFileBytes) != TFileCheck::Ok) return {};
  char head[512];
  const std::size_t n = file.Read(head, sizeof head);
  std::string_view text(head, n);
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '<' ? HtmlAnswer : std::string();
}

std::string EmptyVerdict(const std::filesystem::path& copy) {
  std::error_code ec;
  return std::filesystem::file_size(copy, ec) == 0 && !ec ? EmptyAnswer : std::string();
}

std::string TextVerdict(const std::filesystem::path& copy, const std::atomic<bool>& cancelled) {
  if (std::string empty = EmptyVerdict(copy); !empty.empty()) return empty;
  bool text = false;
  ForEachCheckedLine(copy, MaxServerFileBytes, MaxServerLine, &cancelled, [&](std::size_t, std::string_view line, bool) {
    text = line.find_first_not_of(" \t") != std::string_view::npos;
    return !text;
  });
  return text ? std::string() : NoValidLine;
}

}  // namespace qv
