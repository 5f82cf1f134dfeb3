#pragma once
// The program's date and time pickers. Each goes through SetUpPicker, which gives it:
// - Italian month and day names in its texts and its calendar, set on the picker alone:
//   the program's default locale, which numbers written to and read from files follow,
//   stays as it is;
// - typed digits after a single click. A click leaves Qt's picker with a cursor inside
//   a section, where a typed digit makes the section invalid and is refused: only the
//   arrow keys then change it. Here a click selects the section under the mouse, so
//   digits typed next replace it;
// - a date or time typed whole, separators and all, over the selected text ("09:00:00",
//   "10/12/2026", "9:5:3"): every section takes what was typed for it.

class QDateTimeEdit;

namespace qv {

void SetUpPicker(QDateTimeEdit* Picker);

// The click rule alone (SetUpPicker applies it).
void TakeTypedDigits(QDateTimeEdit* Picker);
// The rule of what is typed whole alone (SetUpPicker applies it).
void TakeTypedWhole(QDateTimeEdit* Picker);

}  // namespace qv
