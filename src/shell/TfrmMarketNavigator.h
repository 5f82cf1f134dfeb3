#pragma once
// The Market Navigator report: the caller's text lines, then its value rows sorted
// largest first, each in the colour of its kind. Every call makes a new window that
// frees itself when closed.

#include <string>
#include <vector>

#include "ChartRecords.h"
#include "TDAV_BaseForm.h"

class QTextEdit;

namespace qv {

class TfrmMarketNavigator : public TDAV_BaseForm {
  Q_OBJECT

 public:
  explicit TfrmMarketNavigator(QWidget* parent = nullptr);

  // Values is sorted in place (the caller's rows come back sorted); its Count is taken
  // at most as long as its shortest array. Shown without waiting.
  static TfrmMarketNavigator* Execute(const std::string& Caption, const std::vector<std::string>& Lines,
                                      const std::string& ValueFormat, RecValues& Values);

  QTextEdit* Rich;
};

// Largest value first; rows of equal value keep their order; kinds and times move with
// their values.
void SortRecValues(RecValues& Values);

// The last report opened; null once it is closed.
extern TfrmMarketNavigator* frmMarketNavigator;

}  // namespace qv
