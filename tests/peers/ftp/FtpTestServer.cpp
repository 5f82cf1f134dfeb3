/*
 * Starts a Python FTP peer as a child process joined by two pipes, learns its port from the first
 * line the peer prints, and later sends it fault commands on its standard input, each answered by
 * an "OK" line. The peer logs the commands it receives to a file in the temporary folder, which
 * Commands reads back, and WriteFile puts files under the served root. ReadLine keeps the bytes
 * read past the last newline, so the constructor and SetFault draw from one stream of lines. The
 * destructor closes the peer's input, waits up to 3 s for it to exit, kills it if it has not, then
 * removes the whole temporary folder.
 */
#include "peers/ftp/FtpTestServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace qvtest {

namespace fs = std::filesystem;

FtpTestServer::FtpTestServer(bool tls) {
  std::string tmpl = (fs::temp_directory_path() / "qvftp.XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("FtpTestServer: no temporary folder");
  dir_ = tmpl;
  root_ = dir_ / "root";
  fs::create_directories(root_);

  std::vector<std::string> args = {"/usr/bin/python3", QV_FTP_PEER_SCRIPT, "--root", root_.string(), "--user", User,
                                   "--password", Password, "--log", (dir_ / "commands.log").string()};
  if (tls) args.insert(args.end(), {"--tls", dir_.string()});
  std::vector<char*> argv;
  // argv points into the strings of args, so args must outlive execv; both live until the
  // constructor returns.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  signal(SIGPIPE, SIG_IGN);  // a peer that died makes SetFault fail, not the test program
  int in[2], out[2];
  // O_CLOEXEC keeps these ends out of any exec; the copies dup2 makes onto 0 and 1 lose the flag,
  // so only those reach the peer.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("FtpTestServer: no pipe");
  // A plain fork, which ThreadSanitizer follows (Qt's process start shares memory with the child).
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    // Debian's interpreter: the package installs pyftpdlib for it, whatever python3 PATH finds.
    execv(argv[0], argv.data());
    // Exit code 127 when exec fails; the parent then reads no PORT line and throws.
    _exit(127);
  }
  // The parent drops the child's ends, so that closing toPeer_ gives the peer end of file and the
  // peer's exit gives ReadLine end of file.
  close(in[0]);
  close(out[1]);
  toPeer_ = in[1];
  fromPeer_ = out[0];
  if (pid_ < 0) throw std::runtime_error("FtpTestServer: fork failed");
  const std::string first = ReadLine(10000);
  if (first.rfind("PORT ", 0) != 0)
    throw std::runtime_error("FtpTestServer: the FTP peer did not start (is python3-pyftpdlib installed?)");
  // "PORT 2121" gives 2121; stoi throws when no number follows the prefix.
  port_ = std::stoi(first.substr(5));
}

FtpTestServer::~FtpTestServer() {
  close(toPeer_);  // the script ends when its input does
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(fromPeer_);
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

// Returns the next line without its newline, or an empty string on time-out, end of file or a read
// error.
std::string FtpTestServer::ReadLine(int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto eol = pending_.find('\n');
    if (eol != std::string::npos) {
      std::string line = pending_.substr(0, eol);
      pending_.erase(0, eol + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{fromPeer_, POLLIN, 0};
    // The time left is taken anew on every pass, so all the polls together wait no longer than
    // timeoutMs.
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
    char buffer[256];
    const ssize_t n = read(fromPeer_, buffer, sizeof buffer);
    if (n <= 0) return {};
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

void FtpTestServer::WriteFile(const fs::path& relative, const std::string& content) const {
  const fs::path p = root_ / relative;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

void FtpTestServer::SetFault(const std::string& fault) {
  const std::string line = "fault " + fault + "\n";
  // A short write or any answer other than "OK" throws; with SIGPIPE ignored, writing to a dead
  // peer fails here instead of ending the program.
  if (write(toPeer_, line.data(), line.size()) != static_cast<ssize_t>(line.size()) || ReadLine(5000) != "OK")
    throw std::runtime_error("FtpTestServer: no answer to the fault command");
}

std::vector<std::string> FtpTestServer::Commands() const {
  std::vector<std::string> out;
  // The log is read again on every call; if it does not exist yet, the result is empty.
  std::ifstream in(dir_ / "commands.log");
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace qvtest
