#pragma once
// A real FTP server for tests: ftp_peer.py (pyftpdlib, Debian's python3-pyftpdlib) run as
// a child process on a free port of 127.0.0.1, serving a fresh temporary folder to one
// account. The test scripts faults for what follows; the server logs the commands it
// receives (a PASS without its value). The constructor throws when the server cannot
// start, so a test that needs it fails instead of skipping.
//
//   qvtest::FtpTestServer ftp;
//   ftp.WriteFile("txt/a.txt", "1|2");
//   ftp.SetFault("drop-list");

#include <filesystem>
#include <string>
#include <vector>

namespace qvtest {

class FtpTestServer {
 public:
  // tls: the server offers TLS with a self-signed certificate (clients that check
  // certificates refuse it).
  explicit FtpTestServer(bool tls = false);
  ~FtpTestServer();
  FtpTestServer(const FtpTestServer&) = delete;
  FtpTestServer& operator=(const FtpTestServer&) = delete;

  int Port() const { return port_; }
  static constexpr const char* User = "qvtest@example.org";
  static constexpr const char* Password = "s3cr3t-pw";
  // The served folder (the account's root).
  const std::filesystem::path& Root() const { return root_; }
  // A file below Root(), folders made as needed.
  void WriteFile(const std::filesystem::path& relative, const std::string& content) const;

  // none, drop-login, stall-login, drop-list, drop-transfer, stall-transfer (after 1 KiB),
  // stall-reply (no answer after log-in), close-after-login (closes 0.2 s after it).
  void SetFault(const std::string& fault);
  // Commands received so far, in order ("USER ...", "PASS", "CWD /txt", "LIST", ...);
  // Closed is logged where the server closed a connection of its own accord.
  std::vector<std::string> Commands() const;
  static constexpr const char* Closed = "(closed by the server)";

 private:
  std::string ReadLine(int timeoutMs);

  std::filesystem::path dir_;   // root_ and the log live here
  std::filesystem::path root_;
  int pid_ = -1;
  int toPeer_ = -1;    // its standard input
  int fromPeer_ = -1;  // its standard output
  std::string pending_;  // read, not yet a whole line
  int port_ = 0;
};

}  // namespace qvtest
