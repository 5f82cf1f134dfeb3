#pragma once
// The shared price-level files and the administrators file of the levels window: lines,
// fields, numbers and the lines written back. No widgets.
//
// A level file: line 0 "<reference>|<title>|||||", then one level a line with seven
// fields "rank|level|%|description|chart|author|ddmm hh.nn". Fields are cut at every "|",
// empty ones kept; there is no quoting.

#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

inline constexpr int LevelColumnCount = 9;  // the seven fields, "MOD." and "DEL."
inline constexpr int EditColumnCount = 7;
inline constexpr int AuthorColumn = 5;
inline constexpr const char* EmptyLevelDate = "0101 00.00";

// The most a level file gives the window: lines (the header and the levels) and bytes of
// one line. A level list holds tens of levels; the grids stay quick to fill and measure.
inline constexpr std::size_t MaxLevelLines = 2000;
inline constexpr std::size_t MaxLevelLineBytes = 2048;
// A larger file, or one that is no regular file, is refused (traced once per file).
inline constexpr std::uintmax_t MaxLevelFileBytes = 16u << 20;

// The lines of a local file: cut at CR, LF or CR LF; a last line without a break
// counts. UTF-8 when the bytes are, else Latin-1. Only the first MaxLevelLines lines are
// read, each cut to MaxLevelLineBytes; what is left out is traced as one line with
// tracePrefix. Throws when the file cannot be read.
QStringList ReadLevelLines(const std::filesystem::path& path, const std::string& tracePrefix = "TfrmLivelli");
// The lines with CR LF after each one, in Latin-1 when every character fits (what the
// other clients of the folder read), else UTF-8.
QByteArray LevelFileBytes(const QStringList& lines);

// "a||b|" gives "a", "", "b", "".
QStringList SplitLevelFields(const QString& line);
// "|", CR and LF inside a cell become blanks, so typed text cannot break a line.
QString CleanLevelCell(QString cell);

// A number in either decimal separator; throws std::runtime_error with the conversion
// message for anything else.
double LevelNumber(const QString& text);
// The distance of level from reference in percent, "00.00" ("." decimals). Throws for a
// reference of 0 (division by zero) or a result that is no finite number.
QString LevelPercent(double level, double reference);

// Rows 1 .. last ordered by the number in column (row 0 never moves); equal values keep
// their order. Throws, leaving rows as they were, when a text of the column is no number.
void SortLevelRows(std::vector<QStringList>& rows, int column, bool descending);

// One line of the administrators file: the display name, one blank, the identifier.
struct TAdminInfo {
  QString Identifier;
  QString Name;
};
// Lines without a blank are skipped.
std::vector<TAdminInfo> ParseAdministrators(const QStringList& lines);
// The first administrator whose identifier equals user without regard to case; none for
// an empty user.
std::optional<TAdminInfo> FindAdministrator(const std::vector<TAdminInfo>& admins, const QString& user);

}  // namespace qv
