#pragma once
// What the two chart choosers ("Selezione Grafico") share: the modal window without a
// menu, the cream client area, the green column headings and the fixed-width left column.

class QLabel;
class QMainWindow;
class QVBoxLayout;
class QWidget;

namespace qv {

class TDAV_BaseForm;

inline constexpr int ChooserLeftWidth = 187;

// Named, titled, application-modal, deleted on close, never an MDI child, no menu bar.
void SetUpChooserWindow(TDAV_BaseForm* form, const char* objectName);
// The cream client area the form's layout goes on.
QWidget* NewChooserClient(QWidget* parent);
// A label on the money-green band above a column's list.
QLabel* ChooserHeading(QWidget* parent, const char* name, const char* text);

struct TChooserColumn {
  QWidget* Panel;
  QVBoxLayout* Layout;
};
// A column without margins, its heading on top. The left column is "pnlLeft", of
// ChooserLeftWidth.
TChooserColumn NewChooserColumn(QWidget* parent, const char* headingName, const char* headingText);
TChooserColumn NewChooserLeftColumn(QWidget* parent, const char* headingName, const char* headingText);
// After a resize: half the client width, held at the fixed width.
void HoldChooserLeftColumn(QMainWindow* form);

}  // namespace qv
