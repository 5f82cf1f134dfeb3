#pragma once
// Lines of a detailed FTP listing (LIST), in the two styles servers use:
//   Unix: "-rw-r--r--   1 owner group   1234 Mar  5 14:07 name"  (or "Mar  5  2023")
//   DOS:  "03-05-24  02:07PM       <DIR>          name"         (or "1234 name")
// and the rule for names that may stand for one file or folder.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "MarketRecords.h"

namespace qv::net {

enum class FtpEntryKind { File, Folder, Link, Other };

struct FtpEntry {
  std::string name;     // a link's own name, without " -> target"
  DateTime modified = 0;  // as listed (the server's clock), local serial
  FtpEntryKind kind = FtpEntryKind::File;
  std::int64_t size = 0;
};

// One listing line; nullopt for a line of neither style or with an impossible date.
// A Unix date without a year is in now's year, or the year before when it would
// otherwise lie more than a day after now (Feb 29: the latest leap year that fits).
std::optional<FtpEntry> ParseListingLine(std::string_view line, DateTime now);

// Not empty, not "." or "..", no "/", "\", NUL or other control character.
bool IsPlainFtpName(std::string_view name);

}  // namespace qv::net
