#pragma once
// Coloured lines appended to a rich-text control (the log window and the information
// windows). Kinds: 0 red bold, 1 lime, 2 white, 3 yellow; others keep the default look.

#include <string_view>

class QTextEdit;

namespace qv {

// The kinds by name.
enum RichKind : int { RichRedBold = 0, RichGreen = 1, RichWhite = 2, RichYellow = 3 };

// "hh.nn.ss.zzz|text" as a new line, scrolled into view.
void AddRich(int kind, QTextEdit* control, std::string_view text);
// The text as a new line, without time stamp; scrolled into view only when scroll is set.
void AddRichPlain(int kind, QTextEdit* control, std::string_view text, bool scroll);

}  // namespace qv
