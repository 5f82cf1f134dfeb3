#pragma once
// A throwaway program folder: SetDefVar builds every path inside it.

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Globals.h"
#include "util/Trace.h"

namespace qvtest {

class TempAppPath {
 public:
  TempAppPath() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qvapp.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    root_ = tmpl;
  }
  ~TempAppPath() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempAppPath(const TempAppPath&) = delete;
  TempAppPath& operator=(const TempAppPath&) = delete;

  // The folder with its trailing separator, as AppPath holds it.
  std::string Path() const { return root_.string() + "/"; }
  const std::filesystem::path& Root() const { return root_; }

  // Runs SetDefVar with this folder as AppPath.
  void SetDefaults(qv::TProgramMode mode = qv::TProgramMode::Client) const { qv::SetDefVar(mode, Path()); }

  // The client's trace goes into this folder; opened here unless the test opens it.
  void TraceHere(bool open = true) const {
    qv::TraceDir = Path() + "QVTrace";
    qv::ProgramMode = qv::TProgramMode::Client;
    if (open) qv::OpenTrace();
  }
  // The lines of the current trace file that hold `text`.
  static std::vector<std::string> TraceLinesWith(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(ReadFile(qv::TraceFilePath()));
    for (std::string l; std::getline(in, l);)
      if (l.find(text) != std::string::npos) out.push_back(l);
    return out;
  }

  static void WriteFile(const std::filesystem::path& p, const std::string& content) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  static std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path root_;
};

// A folder of this process alone, removed at its end: a folder named by the pid may be an
// earlier run's, with its files (or another account's, closed to this one).
inline std::string OwnFolder() {
  static std::deque<TempAppPath> folders;
  return folders.emplace_back().Path();
}

}  // namespace qvtest
