#pragma once
// A list of text lines in a black window (the bar charts' gap list). Every call makes a
// new window that frees itself when closed.

#include <string>
#include <vector>

#include "TDAV_BaseForm.h"

class QTextEdit;

namespace qv {

class TfrmListToShow : public TDAV_BaseForm {
  Q_OBJECT

 public:
  static constexpr const char* EmptyText = "Nessun elemento trovato";

  explicit TfrmListToShow(QWidget* parent = nullptr);

  // List: null or empty shows EmptyText. Shown without waiting.
  static TfrmListToShow* Execute(const std::vector<std::string>* List, const std::string& Caption, int Width);

  QTextEdit* Rich;
};

// The last list window opened; null once it is closed.
extern TfrmListToShow* frmListToShow;

// A black rich edit with white Tahoma, both scroll bars, filling a report window; the
// window's main menu entries all hidden.
QTextEdit* MakeReportWindow(TDAV_BaseForm& form);

}  // namespace qv
