#pragma once
// The FTP account of the shared price levels: section "FTP" of the server settings
// (QVSvrSettings.ini), keys "Host", "Port", "User" and "Password". Host and user belong
// to the deployment and have no default; the port defaults to 21. Missing keys are
// written with their defaults, the file created owner-only (it holds a password).

#include "net/FtpClient.h"

namespace qv {

inline constexpr const char* FtpSection = "FTP";
inline constexpr const char* DefaultFtpPassword = "t5hb2cyx";

// Never traced: the values go to the FTP client only. A port that is no number in
// 1..65535 gives 21.
net::FtpAccount ReadFtpAccount();

}  // namespace qv
