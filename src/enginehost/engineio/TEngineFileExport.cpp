/*
 * Writes an engine's exported files into one fixed folder. TargetOf turns a requested name into a
 * path inside that folder, or an empty path, and RewriteFile writes through WriteFileAtomic or
 * throws.
 */
#include "engineio/TEngineFileExport.h"

#include <stdexcept>

#include "util/Reports.h"
#include "util/SafeNames.h"

namespace qv {

namespace fs = std::filesystem;

TEngineFileExport::TEngineFileExport(fs::path folder) : folder_(std::move(folder)) {}

fs::path TEngineFileExport::TargetOf(const std::string& fileName) const {
  // A Windows-style name may use "\" as its separator.
  std::string name = fileName;
  // Turns backslashes into slashes first, so "sub\ma.txt" splits into folder "sub" and name
  // "ma.txt".
  for (char& c : name)
    if (c == '\\') c = '/';
  const fs::path p(name);
  // A name ending in a separator has no file name and is refused.
  if (!p.has_filename()) return {};
  if (p.has_parent_path()) {
    std::error_code ec1, ec2;
    // Both sides are made absolute and canonical, so "./out/../out" and "out" compare equal. Any
    // filesystem error refuses the name.
    const fs::path parent = fs::weakly_canonical(fs::absolute(p.parent_path()), ec1);
    const fs::path folder = fs::weakly_canonical(fs::absolute(folder_), ec2);
    if (ec1 || ec2 || parent.lexically_normal() != folder.lexically_normal()) return {};
  }
  // Only the bare file name reaches SafePathIn, which decides the final path.
  const auto target = SafePathIn(folder_, p.filename().string());
  return target ? *target : fs::path();
}

void TEngineFileExport::RewriteFile(const std::string& fileName, const std::string& text) {
  const fs::path target = TargetOf(fileName);
  if (target.empty()) throw std::runtime_error("file name not allowed: " + fileName);
  if (!WriteFileAtomic(target, text)) throw std::runtime_error("cannot write " + target.string());
}

void TEngineFileExport::ShowError(const std::string& text) { ShowStatusMessage(0, text); }

}  // namespace qv
