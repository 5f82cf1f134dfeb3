#include "util/SafeNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>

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

std::optional<fs::path> WriteBeside(const fs::path& path, std::string_view content, bool mode0600, bool sync) {
  static std::atomic<unsigned> counter{0};
  // A file that holds a secret is 0600 whatever it was before; any other keeps the
  // rights of the file it replaces.
  mode_t mode = mode0600 ? 0600 : 0666;
  struct stat st {};
  const bool existed = ::stat(path.c_str(), &st) == 0;
  if (existed && !mode0600) mode = st.st_mode & 07777;
  const fs::path tmp = path.string() + ".tmp~" + std::to_string(::getpid()) + "." + std::to_string(counter++);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return std::nullopt;
  if (existed || mode0600) ::fchmod(fd, mode);  // keep an existing file's rights whatever the umask
  bool ok = true;
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // On disk before the rename: a crash leaves the old file or the new one, never an
  // empty one.
  if (ok && sync && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(tmp.c_str());
    return std::nullopt;
  }
  return tmp;
}

bool WriteAndRename(const fs::path& path, std::string_view content, bool mode0600, bool sync) {
  const std::optional<fs::path> tmp = WriteBeside(path, content, mode0600, sync);
  if (!tmp) return false;
  if (::rename(tmp->c_str(), path.c_str()) == 0) return true;
  ::unlink(tmp->c_str());
  return false;
}

}  // namespace

bool WriteFileAtomic(const fs::path& path, std::string_view content, bool mode0600) {
  return WriteAndRename(path, content, mode0600, true);
}

bool WriteFileAtomicUnsynced(const fs::path& path, std::string_view content) {
  return WriteAndRename(path, content, false, false);
}

std::optional<fs::path> WriteFileAside(const fs::path& path, std::string_view content) {
  return WriteBeside(path, content, false, true);
}

}  // namespace qv
