#pragma once
// An FTP client off the GUI thread, one session per client:
//
//   auto* ftp = new qv::net::FtpClient(window);           // dies with the window
//   ftp->SetAccount({host, 21, user, password});
//   ftp->Connect(window, [=](const FtpReply& r) {
//     if (!r.Ok()) return Show(r.errorText);
//     ftp->ChangeDir("/site/levels", window, ...);         // then List, Download, ...
//   });
//
// Operations run one after the other in the order called, each ending in one reply on
// the client's thread (none after Cancel or once the receiver is gone). The control
// connection stays open between them until Disconnect, Connect or a failure closes it.
// Every transfer has the time-outs and the size cap of NetLimits; a reply not answered
// within the low-speed time ends the operation too. TLS is used whenever the server
// offers it (AUTH TLS). Names are plain names (IsPlainFtpName) and go percent-encoded
// into URLs; the password never appears in an error text or a trace.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/FtpListing.h"
#include "net/NetClient.h"

namespace qv::net {

namespace detail {
struct FtpSession;
struct FtpJob;
}  // namespace detail

struct FtpAccount {
  std::string host;
  int port = 21;
  std::string user;
  std::string password;
};

// errorText never holds the password, the user name or the host.
struct FtpReply : NetResult {
  std::vector<FtpEntry> entries;  // List: the entries with plain names, in listed order
};

class FtpClient : public NetClient {
 public:
  using Done = std::function<void(const FtpReply&)>;

  explicit FtpClient(QObject* parent = nullptr);
  ~FtpClient() override;

  // For operations called afterwards.
  void SetAccount(const FtpAccount& account) { account_ = account; }
  void SetPassive(bool passive) { passive_ = passive; }

  // After the last finished operation: logged in and the control connection open.
  bool Connected() const { return connected_.load(); }

  // Closes any earlier session, connects and logs in; the current folder is the login folder.
  void Connect(QObject* receiver, Done done);
  // Says goodbye and closes the session. ClosedByServer when the server had already
  // closed the connection; success when there was none.
  void Disconnect(QObject* receiver, Done done);
  // "/a/b" from the root, "a/b" from the current folder; fails when the server has no
  // such folder. Every part must be a plain name.
  void ChangeDir(const std::string& path, QObject* receiver, Done done);
  // The detailed listing of the current folder. Lines of neither listing style and
  // entries whose name is not plain are traced and skipped.
  void List(QObject* receiver, Done done);
  // The remote file of the current folder into localFile (overwritten only when the
  // whole file came; written under a temporary name and renamed).
  void Download(const std::string& remoteName, const std::filesystem::path& localFile, QObject* receiver, Done done);
  // localFile into the current folder under remoteName.
  void Upload(const std::filesystem::path& localFile, const std::string& remoteName, QObject* receiver, Done done);

 private:
  using Step = std::function<FtpReply(detail::FtpSession&, const detail::FtpJob&, const std::atomic<bool>&)>;
  void Run(QObject* receiver, Done done, Step step);

  FtpAccount account_;
  bool passive_ = true;
  std::atomic<bool> connected_{false};
  std::unique_ptr<detail::FtpSession> session_;  // worker thread only
};

}  // namespace qv::net
