#include "util/SafeNames.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>

namespace qv {

namespace fs = std::filesystem;

std::string SafeFileName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    out += (std::isalnum(u) && u < 128) || c == '.' || c == '_' || c == '-' ? c : '_';
  }
  if (out.empty()) return "_";
  if (out.front() == '.') out.front() = '_';
  return out;
}

namespace {

// Absolute, with symbolic links of the existing part resolved, so that a link cannot lead
// a path out of its folder.
fs::path Resolved(const fs::path& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  if (ec) return {};
  fs::path r = fs::weakly_canonical(abs, ec);
  if (ec) r = abs.lexically_normal();
  // weakly_canonical keeps a trailing separator as an empty last element: drop it.
  if (!r.empty() && !r.has_filename()) r = r.parent_path();
  return r;
}

}  // namespace

bool IsStrictlyBelow(const fs::path& path, const fs::path& folder) {
  if (path.empty() || folder.empty()) return false;
  const fs::path p = Resolved(path);
  const fs::path f = Resolved(folder);
  if (p.empty() || f.empty()) return false;
  for (const auto& part : p) {
    if (part == "..") return false;
  }
  auto pi = p.begin();
  for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
    if (pi == p.end() || *pi != *fi) return false;
  }
  return pi != p.end();
}

std::optional<fs::path> SafePathIn(const fs::path& folder, std::string_view name) {
  fs::path p = folder / SafeFileName(name);
  if (!IsStrictlyBelow(p, folder)) return std::nullopt;
  return p;
}

namespace {

constexpr std::string_view TempMark = ".tmp~";

// The process id of a temporary name "<file>.tmp~<pid>.<n>", or 0 for any other name.
pid_t TempOwner(std::string_view name) {
  const std::size_t mark = name.rfind(TempMark);
  if (mark == std::string_view::npos || mark == 0) return 0;
  const std::string_view rest = name.substr(mark + TempMark.size());
  const std::size_t dot = rest.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == rest.size()) return 0;
  auto digits = [](std::string_view t) { return t.find_first_not_of("0123456789") == std::string_view::npos; };
  if (!digits(rest.substr(0, dot)) || !digits(rest.substr(dot + 1))) return 0;
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + dot, pid);
  return ec == std::errc() && end == rest.data() + dot && pid > 0 ? pid : 0;
}

}  // namespace

namespace {

// Removes the regular files of folder named as those writes name their temporaries that
// `goes` lets go (its name, its process).
template <class Goes>
void RemoveTemporaries(const fs::path& folder, Goes goes) {
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const fs::path& p = it->path();
    const pid_t owner = TempOwner(p.filename().native());
    if (owner == 0 || !goes(p, owner)) continue;
    struct stat st {};
    if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(p.c_str());
  }
}

}  // namespace

void RemoveStaleTemporaries(const fs::path& folder, std::chrono::seconds minAge) {
  const pid_t self = ::getpid();
  const auto now = fs::file_time_type::clock::now();
  RemoveTemporaries(folder, [&](const fs::path& p, pid_t owner) {
    // Ours may be a write in progress on another thread; a live process's is its own.
    if (owner == self || ::kill(owner, 0) == 0 || errno != ESRCH) return false;
    // A process id means nothing on another machine that shares the folder: a young file
    // may be its write in progress.
    std::error_code tec;
    const auto changed = fs::last_write_time(p, tec);
    return !tec && now - changed >= minAge;
  });
}

void RemoveTemporariesOf(const fs::path& file) {
  const std::string prefix = file.filename().string() + std::string(TempMark);
  RemoveTemporaries(file.parent_path(),
                    [&](const fs::path& p, pid_t) { return p.filename().native().starts_with(prefix); });
}

std::optional<std::error_code> SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    if (::fsync(fd) != 0) error = errno;
    ::close(fd);
  }
  if (error == 0) return std::nullopt;
  return std::error_code(error, std::generic_category());
}

namespace {

// errno of the step that failed, kept past the clean-up calls that may change it.
std::optional<fs::path> WriteBeside(const fs::path& path, std::string_view content, bool mode0600, bool sync,
                                    int* error = nullptr) {
  static std::atomic<unsigned> counter{0};
  // A file that holds a secret is 0600 whatever it was before; any other keeps the
  // rights of the file it replaces.
  mode_t mode = mode0600 ? 0600 : 0666;
  struct stat st {};
  const bool existed = ::stat(path.c_str(), &st) == 0;
  if (existed && !mode0600) mode = st.st_mode & 07777;
  // What a crash of an earlier write left beside it goes now.
  RemoveStaleTemporaries(path.parent_path());
  const fs::path tmp =
      path.string() + std::string(TempMark) + std::to_string(::getpid()) + "." + std::to_string(counter++);
  const auto fail = [error](int e) {
    if (error && *error == 0) *error = e;
  };
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    fail(errno);
    return std::nullopt;
  }
  // An existing file's rights whatever the umask; a secret that cannot be made 0600 is not
  // written.
  bool ok = !(existed || mode0600) || ::fchmod(fd, mode) == 0;
  if (!ok) fail(errno);
  size_t done = 0;
  while (ok && done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // On disk before the rename: a crash leaves the old file or the new one, never an
  // empty one.
  if (ok && sync && ::fsync(fd) != 0) {
    fail(errno);
    ok = false;
  }
  if (::close(fd) != 0) {
    fail(errno);
    ok = false;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return std::nullopt;
  }
  return tmp;
}

bool WriteAndRename(const fs::path& path, std::string_view content, bool mode0600, bool sync, int* error = nullptr) {
  const std::optional<fs::path> tmp = WriteBeside(path, content, mode0600, sync, error);
  if (!tmp) return false;
  if (::rename(tmp->c_str(), path.c_str()) == 0) return true;
  if (error && *error == 0) *error = errno;
  ::unlink(tmp->c_str());
  return false;
}

}  // namespace

bool WriteFileAtomic(const fs::path& path, std::string_view content, bool mode0600) {
  return WriteAndRename(path, content, mode0600, true);
}

bool WriteFileAtomic(const fs::path& path, std::string_view content, std::error_code& failure) {
  int error = 0;
  if (WriteAndRename(path, content, false, true, &error)) return true;
  failure = std::error_code(error != 0 ? error : EIO, std::generic_category());
  return false;
}

bool WriteFileAtomicUnsynced(const fs::path& path, std::string_view content) {
  return WriteAndRename(path, content, false, false);
}

std::optional<fs::path> WriteFileAside(const fs::path& path, std::string_view content) {
  return WriteBeside(path, content, false, true);
}

}  // namespace qv
