#pragma once
// The bars of styles 36 and 39: a constant-volume bar file of the analysis server,
// fetched 200 ms after the load and then five minutes after the end of each read, and on
// "Refresh". The file is read off the GUI thread into at most the bars the chart shows;
// the chart is rebuilt only from a file that holds bars.
//
// The frame starts it instead of a stored-history load and makes its download step
// through it; the part rebuilds the frame's bars from what it read.

#include <QObject>

#include <optional>
#include <string>

class QPushButton;
class QTimer;
class QWidget;

namespace qv {

class TfraGHLOC;
class TServerDownload;
struct TServerBarsRead;

class TBarServerFiles : public QObject {
 public:
  // The refresh panel (hidden) and the download timer on the frame's chart.
  explicit TBarServerFiles(TfraGHLOC& Frame);
  // The refresh button at X after the overlays' row.
  void CreateRefreshButton(int X);

  // A load of the chart: the file of the chosen code, the instrument's settings, the
  // first download soon.
  void Start(const std::string& Code);
  // The download step of the bar file, on its first use.
  void SetupStep(TServerDownload& Step);

  // The file of a code: the server product whose name starts with it, else the code's own.
  // A restored window takes the product it was opened on, whatever the server's list holds
  // by now (or holds not yet).
  void ChooseServerBarFile(const std::string& Code);
  // A product of the server ("FDAXZ6", chosen as "FDAX") takes the band, the average and
  // the decimals of the master's instrument of the chosen code or the product's name;
  // without one the engine keeps what the chart window gave it.
  void UseServerInstrument(const std::string& Chosen);
  void TmrDownloadHTTPTimer();
  void BitBtn1Click();
  void DownloadAndReadFromHTTP();
  void ReadBarreLiteFile();

  const std::string& BarFile() const { return barFile_; }
  // Its copy in the download folder: "Barre B + Livelli" keeps its own ("barreB_" + the
  // name), apart from the A bars of the same product, which another window may show.
  std::string LocalBarFile() const;
  // The product the chart was opened on (empty: none of the server's); not known before
  // its first load.
  const std::optional<std::string>& Product() const { return product_; }
  void SetBarFile(const std::string& Name) { barFile_ = Name; }
  // Until the end of the first run after a load.
  bool FirstLoad() const { return firstLoad_; }
  // A run (download and read) is under way.
  bool Busy() const { return busy_; }
  QTimer* RefreshTimer() const { return timer_; }
  QWidget* RefreshPanel() const { return panel_; }

 private:
  void EndRun();
  void ShowServerBars(const TServerBarsRead& Read);
  // At each run: the lists asked again while unread; the product's file once listed.
  void NameFromLists();

  void UseProduct(const std::string& Product);
  void UseCode(const std::string& Code);

  TfraGHLOC& frame_;
  std::optional<std::string> product_;
  QWidget* panel_ = nullptr;
  QPushButton* button_ = nullptr;  // "Refresh"
  QTimer* timer_ = nullptr;
  std::string barFile_;
  std::string code_;       // the code the chart was loaded with
  bool fromList_ = false;  // barFile_ is a listed product's
  bool firstLoad_ = false;
  bool busy_ = false;
};

}  // namespace qv
