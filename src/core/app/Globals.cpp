/*
 * Defines the program-wide globals and the start-up routines that fill them. SetDefVar resets the
 * defaults, builds every path from the application folder, opens the trace and reads the
 * block-trade bands; its order matters because the trace needs TraceDir and ProgramMode, and the
 * bands need BlockTradesIni. FillArrBlockTrade turns the bands file into a flat list of start/end
 * pairs, which InBlockTradeBand scans by time of day. ReadCommandLine clears the command-line
 * globals and sets them again from up to three parameters.
 */
#include "app/Globals.h"

#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "util/DateTimeSerial.h"
#include "util/Ini.h"
#include "util/Reports.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

std::string AppPath;
std::string SvrSettingsIni;
std::string CliProfilesIni;
std::string DbxConnectionsIni;
std::string BlockTradesIni;
std::string FusoIni;
std::string LanguageDir;
std::string DownloadDir;
std::string UploadDir;
std::string TmpSavedFilesDir;
std::string FTPDir;
std::string KeysDir;
std::string ImportKeysDir;
std::string TraceDir;
std::string OverShootingWav;
std::string ImgDefDir;
std::string ProfilesDir;
std::string HelpDir;
std::string ServerLogsDir;
std::string DefMySQLDataDir;
std::string WebBasePath;

TProgramMode ProgramMode = TProgramMode::Client;
std::uint8_t DefaultLanguage = 0;
std::uint8_t LanguageCode = 4;
TActiveSource ActiveSource = TActiveSource::None;
bool UseWriteQueue = false;
std::atomic<bool> SoundsEnabled{true};
bool ClosingDown = false;
bool SDIMode = false;
bool VisualTraderAvailable = false;
std::int32_t SubscribedCount = 0;
DateTime LastDate = 0;
DateTime EndOfDay = 0;
std::int32_t LastChosenSymbolIndex = -1;
std::int32_t OfflineSymbolIndex = -1;
bool FirstIBConnection = true;
TProfileRec CurProfile;
std::vector<DateTime> BlockTradeBands;

std::string FirstParam;
bool HideBrand = false;
bool EccomiMode = false;
std::string DefaultProfileParam;
DateTime CmdLogoutTime = 0;
bool CmdLogoutEnabled = false;

namespace {

// Bands beyond this count are a broken file, not a trading calendar.
constexpr int kMaxBlockTradeBands = 1000;

// Appends "/" only when it is missing; an empty path stays empty, so the paths built from it are
// relative. "/opt/qv" becomes "/opt/qv/".
std::string WithSeparator(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

// Every path is rebuilt from AppPath on each call; TraceDir alone has no trailing separator.
void SetPaths(const std::string& appPath) {
  AppPath = WithSeparator(appPath);
  SvrSettingsIni = AppPath + "QVSettings/QVSvrSettings.ini";
  CliProfilesIni = AppPath + "QVSettings/QVCliProfiles.ini";
  DbxConnectionsIni = AppPath + "QVSettings/dbxconnections.ini";
  BlockTradesIni = AppPath + "QVSettings/QVBlockTrades.ini";
  FusoIni = AppPath + "QVSettings/QVFuso.ini";
  LanguageDir = AppPath + "QVLanguage/";
  DownloadDir = AppPath + "QVDownload/";
  UploadDir = AppPath + "QVUpload/";
  TmpSavedFilesDir = AppPath + "QVTmpSavedFiles/";
  FTPDir = AppPath + "QVFTP/";
  KeysDir = AppPath + "QVKeys/";
  ImportKeysDir = AppPath + "QVImportKeys/";
  TraceDir = AppPath + "QVTrace";
  OverShootingWav = AppPath + "QVSounds/OverShooting.wav";
  ImgDefDir = AppPath + "QVImgDef/";
  ProfilesDir = AppPath + "QVProfiles/";
  HelpDir = AppPath + "QVHelp/";
  ServerLogsDir = AppPath + "QVServerLogs/";
  // The MySQL data folder of a Linux server; the profile may name another one.
  DefMySQLDataDir = "/var/lib/mysql/qvdb";
  // No analysis server is built in: a profile names its own. Until it does, its requests
  // go to a name reserved never to resolve, never to somebody else's host.
  WebBasePath = "/www.example.invalid/";
}

// "HHMM": the first two characters are the hours, the last two the minutes.
bool ParseLogoutTime(const std::string& text, DateTime& t) {
  // Shorter text is rejected; longer text is accepted and only its first two and last two
  // characters are read, so "0930" and "09:30" both give 9 h 30.
  if (text.size() < 4) return false;
  // A non-digit gives -1, which the range check below then rejects.
  auto twoDigits = [](const std::string& s, size_t at) {
    if (!std::isdigit(static_cast<unsigned char>(s[at])) || !std::isdigit(static_cast<unsigned char>(s[at + 1])))
      return -1;
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
  };
  const int h = twoDigits(text, 0);
  const int m = twoDigits(text, text.size() - 2);
  if (h < 0 || h > 23 || m < 0 || m > 59) return false;
  t = EncodeTime(h, m, 0, 0);
  return true;
}

}  // namespace

// Reads the Linux /proc link of the running program; where it cannot be read, the current working
// folder is used instead.
std::string ExecutableFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return WithSeparator(std::filesystem::current_path().string());
  return WithSeparator(exe.parent_path().string());
}

void ReadCommandLine(const std::vector<std::string>& params) {
  // Everything is reset first, so a later call with fewer parameters keeps nothing from an earlier
  // one.
  FirstParam.clear();
  HideBrand = false;
  EccomiMode = false;
  DefaultProfileParam.clear();
  CmdLogoutTime = 0;
  CmdLogoutEnabled = false;
  if (params.empty()) return;
  HideBrand = params[0] == "NascondiVesk";
  EccomiMode = params[0] == "Eccomi";
  FirstParam = params[0];
  if (params.size() < 2) return;
  // The default profile is taken only when the first parameter is "_defaultprofile".
  if (params[0] == "_defaultprofile") DefaultProfileParam = params[1];
  // A logout time is read only with exactly three parameters, whatever the first one is; an
  // invalid time leaves logout disabled and the time 0.
  if (params.size() == 3) {
    DateTime t = 0;
    CmdLogoutEnabled = ParseLogoutTime(params[2], t);
    CmdLogoutTime = CmdLogoutEnabled ? t : 0;
  }
}

void SetDefVar(TProgramMode mode) { SetDefVar(mode, ExecutableFolder()); }

void OpenTrace() { OpenTrace(TraceDir, static_cast<unsigned>(ProgramMode)); }

void SetDefVar(TProgramMode mode, const std::string& appPath) {
  try {
    DefaultLanguage = 0;
    LanguageCode = 4;
    ActiveSource = TActiveSource::None;
    UseWriteQueue = false;
    WriteTrace("ExtractFilePath To Do");
    SetPaths(appPath);
    WriteTrace("ExtractFilePath Done");
    SoundsEnabled = true;
    ClosingDown = false;
    WriteTrace("ZeroMemory To Do");
    CurProfile = TProfileRec{};
    WriteTrace("ZeroMemory Done");
    ProgramMode = mode;
    SDIMode = false;
    VisualTraderAvailable = false;
    SubscribedCount = 0;
    // Runs after SetPaths and after ProgramMode is set, since it uses both.
    OpenTrace();
    // LastDate starts as yesterday's date.
    LastDate = DateOf(Now()) - 1;
    EndOfDay = EncodeTime(23, 59, 59, 999);
    LastChosenSymbolIndex = -1;
    OfflineSymbolIndex = -1;
    FirstIBConnection = true;
    WriteTrace("FillArrBlockTrade To Do");
    FillArrBlockTrade();
    WriteTrace("FillArrBlockTrade Done");
    std::filesystem::create_directories(TmpSavedFilesDir);
  } catch (const std::exception& e) {
    WriteTrace(std::string("Eccezione su SetDefVar: ") + e.what());
  } catch (...) {
    WriteTrace("Eccezione su SetDefVar: errore sconosciuto");
  }
}

void FillArrBlockTrade() {
  try {
    std::error_code ec;
    // A missing file leaves BlockTradeBands unchanged.
    if (!std::filesystem::exists(BlockTradesIni, ec)) {
      ShowStatusMessage(0, "File Block Trades non trovato");
      return;
    }
    IniFile ini;
    ini.LoadExisting(BlockTradesIni);
    // A key that is missing or not a number reads as 0, and nothing is loaded.
    long long n = TextToInt(ini.Get("BlockTrades", "NumFasce", "0")).value_or(0);
    if (n <= 0) return;
    if (n > kMaxBlockTradeBands) {
      WriteTrace("FillArrBlockTrade: NumFasce " + std::to_string(n) + " ridotto a " +
                 std::to_string(kMaxBlockTradeBands));
      n = kMaxBlockTradeBands;
    }
    // Two slots per band; bands that fail are skipped and the good ones packed forward, so with n
    // = 3 and band 2 bad the list is [s1, e1, s3, e3, 0, 0].
    std::vector<DateTime> bands(static_cast<size_t>(2 * n), 0.0);
    size_t j = 0;
    for (long long k = 1; k <= n; ++k) {
      const std::string nr = std::to_string(k);
      const std::string line = Trim(ini.Get("BlockTrades", "Fascia" + nr, ""));
      const auto parts = SplitString('/', line);
      if (line.empty() || parts.size() != 2) {
        ShowStatusMessage(0, "Errore parametri fascia BlockTrades nr° " + nr);
        continue;
      }
      const auto start = ParseTime(parts[0]);
      const auto end = ParseTime(parts[1]);
      if (!start || !end) {
        ShowStatusMessage(0, "Errore conversione parametri fascia BlockTrades nr° " + nr);
        continue;
      }
      bands[j] = *start;
      bands[j + 1] = *end;
      j += 2;
    }
    // The old bands are replaced only once the whole file has been read; an exception before this
    // leaves them as they were.
    BlockTradeBands = std::move(bands);
  } catch (const std::exception& e) {
    WriteTrace(std::string("FillArrBlockTrade Eccezione : ") + e.what());
  }
}

bool InBlockTradeBand(DateTime t) {
  const DateTime tod = TimeOf(t);
  // Steps through pairs; the i + 1 bound keeps an odd-sized list from reading past its end. A
  // 10:30 trade falls in a 09:00/12:00 band.
  for (size_t i = 0; i + 1 < BlockTradeBands.size(); i += 2) {
    if (FloatGE(tod, BlockTradeBands[i]) && FloatLE(tod, BlockTradeBands[i + 1])) return true;
  }
  return false;
}

}  // namespace qv
