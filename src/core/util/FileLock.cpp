#include "FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qv {

int TryLockFile(const std::filesystem::path& path, std::error_code* cause) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  const auto unavailable = [cause](int error) {
    if (cause) *cause = std::error_code(error, std::generic_category());
    return FileLockUnavailable;
  };
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return unavailable(errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  const int error = errno;
  ::close(fd);
  // Only a lock another process holds is one: any other failure takes none.
  return error == EWOULDBLOCK ? FileLockHeldElsewhere : unavailable(error);
}

}  // namespace qv
