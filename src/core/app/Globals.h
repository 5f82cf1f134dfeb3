#pragma once
// Globals set at start-up by SetDefVar and read everywhere. Written on the GUI thread
// at start-up and later only by their owners; other threads only read paths and bands.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "MarketRecords.h"
#include "app/ProfileRec.h"

namespace qv {

// Paths: absolute, built from AppPath; folders end with the separator except TraceDir.
extern std::string AppPath;
extern std::string SvrSettingsIni;
extern std::string CliProfilesIni;
extern std::string DbxConnectionsIni;
extern std::string BlockTradesIni;
extern std::string FusoIni;
extern std::string LanguageDir;
extern std::string DownloadDir;
extern std::string UploadDir;
extern std::string TmpSavedFilesDir;
extern std::string FTPDir;
extern std::string KeysDir;
extern std::string ImportKeysDir;
extern std::string TraceDir;
extern std::string OverShootingWav;
extern std::string ImgDefDir;
extern std::string ProfilesDir;
extern std::string HelpDir;
extern std::string ServerLogsDir;
extern std::string DefMySQLDataDir;
extern std::string WebBasePath;

// The numbers are the values other programs and files know these by.
enum class TProgramMode : std::uint8_t { Recorder = 0, Client = 1, HistoryDownload = 2 };
enum class TActiveSource : std::uint8_t { None = 0, IB = 1, VisualTrader = 2, IWT3Open = 3 };

extern TProgramMode ProgramMode;
extern std::uint8_t DefaultLanguage;  // 0 ITA, 1 ENG, 2 FRA, 3 DEU
extern std::uint8_t LanguageCode;     // 4 = none chosen yet
extern TActiveSource ActiveSource;    // the live feed in use
extern bool UseWriteQueue;
extern std::atomic<bool> SoundsEnabled;
extern bool ClosingDown;
extern bool SDIMode;
extern bool VisualTraderAvailable;
extern std::int32_t SubscribedCount;
extern DateTime LastDate;
extern DateTime EndOfDay;
extern std::int32_t LastChosenSymbolIndex;
extern std::int32_t OfflineSymbolIndex;     // the instrument of the last offline chart, -1 none
extern bool FirstIBConnection;
extern TProfileRec CurProfile;
extern std::vector<DateTime> BlockTradeBands;  // pairs [start, end], both inclusive

// Command line.
extern std::string FirstParam;
extern bool HideBrand;
extern bool EccomiMode;
extern std::string DefaultProfileParam;
extern DateTime CmdLogoutTime;
extern bool CmdLogoutEnabled;

// Format strings.
inline constexpr const char* FmtDateTimeMilli = "dd-mm-yyyy hh.nn.ss.zzz";
inline constexpr const char* FmtDayMonth = "dd-mmm";
inline constexpr const char* FmtMonthYear = "mm-yy";
inline constexpr const char* FmtDayMonthYear = "dd-mmm-yyyy";
inline constexpr const char* FmtDayHour = "dd-hh";
inline constexpr const char* FmtCompactDate = "yyyymmdd";
inline constexpr int StatusFadeSteps = 20;

// Sets every path, default and the block-trade bands for the given program mode.
// Never throws.
void SetDefVar(TProgramMode mode);
// Starts the program's trace file in TraceDir for ProgramMode.
void OpenTrace();
// The same with the paths built from appPath instead of the executable's folder (tests).
void SetDefVar(TProgramMode mode, const std::string& appPath);
// The folder of the running executable, with its trailing separator.
std::string ExecutableFolder();
// Reads the command-line parameters (without the program name) into the globals above.
void ReadCommandLine(const std::vector<std::string>& params);
// Reads BlockTradesIni into BlockTradeBands.
void FillArrBlockTrade();
// True when t's time of day lies inside a block-trade band (ends inclusive).
bool InBlockTradeBand(DateTime t);

}  // namespace qv
