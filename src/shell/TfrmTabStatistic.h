#pragma once
// "Statistic Table": the historical volatility of one or more instruments over six
// look-back periods, one column per instrument, saved as a text file. One window serves
// the program (frmTabStatistic); closing only hides it. Each chart clears it, adds its
// columns and shows it.

#include <QWidget>
#include <string>
#include <vector>

class QPushButton;
class QTableWidget;
class QWidget;

namespace qv {

class TfrmTabStatistic : public QWidget {
  Q_OBJECT
 public:
  static constexpr int RowCount = 7;
  // The look-back of rows 1..6, in daily returns.
  static constexpr int Periods[6] = {20, 40, 60, 260, 520, 780};

  explicit TfrmTabStatistic(QWidget* parent = nullptr);

  void InitGrid();
  void ClearTable();
  void AddVolatilityColumn(const std::string& Name, const std::vector<double>& Prices);
  // The daily bar chart's column: the second price set's close where that set exists.
  void AddDailyVolatilityColumn(const std::string& Name, const std::vector<double>& Open2,
                                const std::vector<double>& High2, const std::vector<double>& Close2,
                                const std::vector<double>& Close);
  void AutoSizeColumns();
  // Writes TabStatFile; false (and a trace line) when it cannot be written.
  bool btnSaveClick();

  // The six cell texts of a price series ("" where the period is longer than the series).
  static std::vector<std::string> VolatilityTexts(const std::vector<double>& Prices);
  // The file TabStatFile is written to.
  std::string TabStatFile() const { return FileName + ".txt"; }
  // The lines of the file, without line ends.
  std::vector<std::string> Lines() const;

  std::string FileName;
  int ColumnCount = 0;
  QTableWidget* SG;
  QWidget* pnlCommand;
  QPushButton* btnSave;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetCell(int col, int row, const QString& text);
  QString Cell(int col, int row) const;
  void FillColumn(int col, const std::vector<double>& Prices);
};

// Created by the first chart that needs it; lives until the program ends.
extern TfrmTabStatistic* frmTabStatistic;
// frmTabStatistic, created (owned by the application) on first use.
TfrmTabStatistic* TabStatisticWindow();

}  // namespace qv
