#pragma once
// The cumulative-acceleration profiles of the analysis server: up to nine profiles side
// by side (ACCCUM_8GG), one per product, each a column of horizontal bars on its own
// price axis, with the product's last price marked in red (a level's bar only for a price
// equal to it; beyond every level, at the profile's edge with an arrow), no mark over it,
// every box of the window one size; or one profile, the "barreA" profile of
// the window's symbol, as the side panel beside the bar chart (CVBARS_A_ACCCUM). The
// profiles come every two minutes, the last prices every ten seconds; a profile is drawn
// again only when its stamp line changed, and keeps the mark of the last prices read. The
// first file that does not come ends a run: the columns show their last good copies; a
// last-price file that does not come leaves the marks of the last one read. While either
// is stale the status says since when, each its own time. The files are named by the
// server's lists as they are at each run; a list the server has not given is asked again
// then, and the window reads again when it comes. A column the lists no longer name is
// cleared, and the notice names the files still drawn.

#include <QSize>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AccCumFiles.h"
#include "TServerDownload.h"
#include "TfraGServerFileFrame.h"

class QCPAxisRect;
class QCPBars;
class QCPItemText;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace qv {



class TfraGAccCumulate8gg : public TfraGServerFileFrame {
  Q_OBJECT

 public:
  static constexpr int ProfileCount = 9;
  static constexpr int PeriodMs = 120000;
  static constexpr int LastPricePeriodMs = 10000;
  static constexpr const char* LastPriceFile = "LastServerUpdate.txt";
  static constexpr const char* NoLastPriceText = "Update Last Price is not enable!";
  // A window whose lists have not been read (nor their copies), or do not name its files.
  static constexpr const char* NoListText = "Nessun dato dal server (elenco dei profili non letto)";
  static constexpr const char* NotListedText = "Nessun dato dal server (profilo non nell'elenco del server)";

  explicit TfraGAccCumulate8gg(QWidget* owner, GStyle style, const TFrameContext& context);
  ~TfraGAccCumulate8gg() override;

  // ================= components =================
  QWidget* PanTest;
  QPushButton* BitBtn1;  // refresh
  QPushButton* BitBtn2;  // restart the last-price updates
  // The range panels over the nine columns (Pnl01 .. Pnl09), below the drawing tools,
  // hidden until the legend mode shows them; each a check box "Enabled" that opens it to
  // OpenPanelHeight pixels and a text.
  static constexpr int OpenPanelHeight = 100;
  std::array<QWidget*, 9> RangePanels{};
  std::array<QCheckBox*, 9> RangeChecks{};
  std::array<QLabel*, 9> RangeTexts{};

  // ================= fields =================
  std::array<std::string, ProfileCount> ProfileStamps;
  std::string LastServerStamp;
  std::string FileStem;
  std::vector<std::string> ProfileTitles;
  std::int32_t KindIndex = 0;

  void LoadHistory(const TRecSymbol& Symbol) override;
  void SaveSettings() override;
  void SubscribeRealtime() override;
  void ApplyViewSettings() override;
  void SetLegendMode(std::int32_t Mode) override;
  // Columns in one row: column i's panel from ColumnPercent(i) to ColumnPercent(i) + 7 %
  // of the chart width. Columns wrapped to more rows: over column i's own bar area, on its
  // row; a column out of the layout shows no panel. Each below the drawing tools' strip.
  void LayoutColumns();
  void Check1Click(QObject* Sender);
  void KeepPanelsClear();
  static int ColumnPercent(int i) { return 5 + 9 * i; }

  void DispatchData(TBlockRT& PBlockRT) override;

  void DownloadAndReadFromHTTP();
  void BitBtn1Click();
  void BitBtn2Click();
  void ReadLastServerUpdate();
  bool DownloadBusy() const;
  bool SidePanel() const { return GraphRec.Style == CVBARS_A_ACCCUM; }

  // No smaller than its columns are read at: two rows of them, each level a readable row
  // (within the room the window has).
  QSize minimumSizeHint() const override;

  // What is drawn, for tests and the markers.
  int ShownProfiles() const;
  const std::vector<TAccLevel>& Levels(int profile) const;
  bool ProfileVisible(int profile) const;
  QCPBars* ProfileBars(int profile) const { return bars_[static_cast<std::size_t>(profile)]; }
  QCPBars* MarkerBars(int profile) const { return markers_[static_cast<std::size_t>(profile)]; }
  // The text beside a profile's last-price marker; null while it has none.
  QCPItemText* MarkerLabel(int profile) const;
  // The column's note of the marks it has no room for ("2 livelli non mostrati"); null: none.
  QCPItemText* LeftOutNote(int profile) const;
  QCPAxisRect* ProfileRect(int profile) const { return rects_[static_cast<std::size_t>(profile)]; }
  TServerDownload* ProfileDownload() const { return download_; }
  TServerDownload* LastPriceDownload() const { return lastPrice_; }

 protected:
  // What the frames over this layout change: which files a run asks for, which local
  // copy and title each column shows, and which last prices a column marks.
  // The product entry column 0 shows (0: the first group of nine, 9: the second).
  virtual std::size_t FirstProduct() const { return 0; }
  // The frame knows what its files are called (a kind was chosen, a product found).
  virtual bool NamesFiles() const { return !FileStem.empty(); }
  bool Scheduled() const { return scheduled_; }
  virtual std::vector<struct TServerFile> ProfileFiles() const;
  // The local copy column p shows; empty: the column is not touched.
  virtual std::string ProfileFileName(int p) const;
  virtual std::string ProfileTitle(int p, const TAccProfile& profile) const;
  // Which last-price lines concern column p: those whose product is Text (letter case
  // ignored), or begins with it when Prefix (case-sensitive); none for an empty Text.
  struct TPriceMatch {
    std::string Text;
    bool Prefix = false;
    bool Concerns(const std::string& product) const;
  };
  virtual TPriceMatch PriceMatch(int p) const;
  bool PriceConcerns(int p, const std::string& product) const { return PriceMatch(p).Concerns(product); }
  // The first steps of every load: the base load, the white scheme, the stamps cleared.
  void PrepareLoad(const TRecSymbol& Symbol);
  // The first profile run 200 ms from now.
  void ScheduleDownloads();
  // Names the files from the server's lists as they are now (FileStem, a product).
  virtual void NameFiles();
  // The local names a run asks for and the columns read: they change with the lists.
  std::string FileNames() const;
  // The lists were read again: with other names, every column is read again now.
  void ListsChanged();
  void HideProfile(int p);

 private:
  // The column's text of that object name; null: none.
  QCPItemText* ColumnText(int profile, const QString& name) const;
  void BuildChart();
  void BuildRangePanels();
  // Panel i closed to its check box or opened to OpenPanelHeight, as its check says.
  void SizePanel(std::size_t i);
  // The first row of the chart below its drawing tools (0: none shown).
  int ToolsBottom() const;
  void resizeEvent(QResizeEvent* event) override;
  struct TProfileRead;
  struct TMark;
  // Reads the run's profile files off the GUI thread; the result is drawn on it.
  TServerParse ProfileParser();
  void ShowProfiles(std::vector<TProfileRead>& reads);
  void DrawProfile(int p, std::shared_ptr<TAccProfile> profile);
  // The price labels and bar texts of column p that its axis has room for.
  void ShowLabels(int p);
  // The columns in use, as many a row as leave each column's bar area wide enough for
  // its widest text at its own size; the others wrap to further rows.
  void WrapColumns();
  // One layout of the columns as their widths need now; false: the rows stay.
  bool WrapOnce();
  // The window's least size follows the columns: two rows of them, each level a readable row.
  void KeepLeastSize();
  // The width beside a last-price box of column p that its marks need, wherever the price
  // trades (their first letters at the smallest size), where a move off the box would take
  // them nearer another level's row than their own (anyRow: however tall the rows); 0: none.
  int RoomBesideBox(int p, bool anyRow) const;
  void ChainTexts(int p);
  // Removes the texts drawn in profile p's column: the marker's, or the bars'.
  void RemoveTexts(int p, bool marker);
  void ShowLastUpdate();
  TServerParse LastPriceParser();
  void ShowMarks(const std::vector<TMark>& marks);
  // Every last price's box at one size, the largest that each column holds (after each
  // layout, before the paint).
  void SizeBoxesAlike();
  // The mark of column p: the last of the prices concerning it that stands on one of its
  // levels; else the last of them, off the levels; else, when given, the price it marked
  // before.
  static std::optional<TMark> MarkOf(int p, const TAccProfile& profile, const TPriceMatch& match,
                                     const std::vector<TLastPrice>& prices, std::optional<double> before);
  // Columns drawn anew take the marks of the last prices read at once.
  void MarkAgain(const std::vector<int>& columns);

  std::array<QCPAxisRect*, ProfileCount> rects_{};
  std::array<QCPBars*, ProfileCount> bars_{};
  std::array<QCPBars*, ProfileCount> markers_{};
  // What each column shows; shared with the last-price readings under way.
  std::array<std::shared_ptr<const TAccProfile>, ProfileCount> shown_{};
  TServerDownload* download_;
  TServerDownload* lastPrice_;
  // The status: the steps' texts, or the notice while the profiles or the prices are stale.
  std::unique_ptr<TStaleNotice> notice_;
  // The last prices read and the price each column marks.
  std::shared_ptr<const std::vector<TLastPrice>> prices_;
  std::array<std::optional<double>, ProfileCount> marked_{};
  bool scheduled_ = false;  // a download is scheduled (the symbol has its profile)
  std::string namedFiles_;  // FileNames() as the last run asked for them
  std::string lastPriceFaults_;  // the bad lines traced for the last-price file last time
  QTimer* relabel_ = nullptr;    // the labels follow a resize once it settles
  // Per column, the widest texts its last price's box may show (any price): the room its
  // row keeps for the box.
  std::array<std::vector<QString>, ProfileCount> widestPrices_{};
  int columnWidth_ = 0;          // a column's width at the least size, as last laid out; 0: not known
  QSize least_;                  // the frame's least size; empty: none
  int perRow_ = ProfileCount;    // the columns of a row, as last laid out
  int used_ = ProfileCount;      // the columns laid out
  bool panelsShown_ = false;     // the legend mode shows the range panels
};

}  // namespace qv
