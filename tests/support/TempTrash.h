#pragma once
// The desktop's trash of a test: HOME and XDG_DATA_HOME point into a folder of the test,
// on the volume of the test's own files, so that what a test deletes never reaches the
// user's trash; the environment comes back when it goes.

#include <QByteArray>
#include <QtGlobal>

#include <filesystem>
#include <fstream>
#include <string>

namespace qvtest {

class TempTrash {
 public:
  explicit TempTrash(const std::filesystem::path& home) : home_(home) {
    for (Saved& s : saved_) {
      s.set = qEnvironmentVariableIsSet(s.name);
      s.value = qgetenv(s.name);
    }
    std::filesystem::create_directories(home_);
    qputenv("HOME", QByteArray::fromStdString(home_.string()));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((home_ / "data").string()));
  }
  ~TempTrash() {
    for (const Saved& s : saved_) s.set ? qputenv(s.name, s.value) : qunsetenv(s.name);
  }
  TempTrash(const TempTrash&) = delete;
  TempTrash& operator=(const TempTrash&) = delete;

  // Where the trash keeps a deleted entry and its description.
  std::filesystem::path File(const std::string& name) const { return home_ / "data" / "Trash" / "files" / name; }
  std::filesystem::path Info(const std::string& name) const {
    return home_ / "data" / "Trash" / "info" / (name + ".trashinfo");
  }
  // No trash can be made: the data folder lies under a plain file.
  void Break() {
    std::ofstream(home_ / "plain") << "x";
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((home_ / "plain" / "data").string()));
  }

 private:
  struct Saved {
    const char* name;
    bool set = false;
    QByteArray value;
  };
  std::filesystem::path home_;
  Saved saved_[2] = {{"HOME", false, {}}, {"XDG_DATA_HOME", false, {}}};
};

}  // namespace qvtest
