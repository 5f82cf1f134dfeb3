#include "peers/ftp/FtpTestServer.h"

#include <QProcess>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace qvtest {

namespace fs = std::filesystem;

FtpTestServer::FtpTestServer(bool tls) : process_(std::make_unique<QProcess>()) {
  std::string tmpl = (fs::temp_directory_path() / "qvftp.XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("FtpTestServer: no temporary folder");
  dir_ = tmpl;
  root_ = dir_ / "root";
  fs::create_directories(root_);

  QStringList args = {QV_FTP_PEER_SCRIPT,
                      "--root", QString::fromStdString(root_.string()),
                      "--user", User,
                      "--password", Password,
                      "--log", QString::fromStdString((dir_ / "commands.log").string())};
  if (tls) args << "--tls" << QString::fromStdString(dir_.string());
  // Debian's interpreter: the package installs pyftpdlib for it, whatever python3 PATH finds.
  process_->start("/usr/bin/python3", args);
  const std::string first = ReadLine(10000);
  if (first.rfind("PORT ", 0) != 0) {
    const std::string err = process_->readAllStandardError().toStdString();
    throw std::runtime_error("FtpTestServer: the FTP peer did not start (python3-pyftpdlib installed?): " + err);
  }
  port_ = std::stoi(first.substr(5));
}

FtpTestServer::~FtpTestServer() {
  process_->closeWriteChannel();  // the script ends when its input does
  if (!process_->waitForFinished(3000)) {
    process_->kill();
    process_->waitForFinished(3000);
  }
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string FtpTestServer::ReadLine(int timeoutMs) {
  while (!process_->canReadLine()) {
    if (!process_->waitForReadyRead(timeoutMs)) return {};
  }
  return process_->readLine().trimmed().toStdString();
}

void FtpTestServer::WriteFile(const fs::path& relative, const std::string& content) const {
  const fs::path p = root_ / relative;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

void FtpTestServer::SetFault(const std::string& fault) {
  process_->write(QByteArray::fromStdString("fault " + fault + "\n"));
  if (ReadLine(5000) != "OK") throw std::runtime_error("FtpTestServer: no answer to the fault command");
}

std::vector<std::string> FtpTestServer::Commands() const {
  std::vector<std::string> out;
  std::ifstream in(dir_ / "commands.log");
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace qvtest
