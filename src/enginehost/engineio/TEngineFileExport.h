#pragma once
// The files an engine has rewritten (the moving-average export), written by core inside
// one folder: the name passes the safe-name rules, the file is written to a temporary
// name and renamed, so that the program that reads it never sees half a line.

#include <filesystem>
#include <string>

#include "EngineInterfaces.h"

namespace qv {

class TEngineFileExport : public IFileExport {
 public:
  // folder: where every file goes (the download folder in the client).
  explicit TEngineFileExport(std::filesystem::path folder);

  // fileName: a bare name, or a path whose folder is this writer's folder. Throws
  // std::runtime_error for a path elsewhere or a failed write.
  void RewriteFile(const std::string& fileName, const std::string& text) override;
  // A red status message.
  void ShowError(const std::string& text) override;

  // The path the name would be written to; empty when it would leave the folder.
  std::filesystem::path TargetOf(const std::string& fileName) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace qv
