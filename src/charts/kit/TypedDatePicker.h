#pragma once
// Date and time pickers that take typed digits after a single click. A click leaves
// Qt's picker with a cursor inside a section, where a typed digit makes the section
// invalid and is refused: only the arrow keys then change it. Here a click selects
// the section under the mouse, so digits typed next replace it.

class QDateTimeEdit;

namespace qv {

void TakeTypedDigits(QDateTimeEdit* Picker);

}  // namespace qv
