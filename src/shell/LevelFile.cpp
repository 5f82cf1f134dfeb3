/*
 * Reads, writes and parses the levels window's files. ReadLevelLines gathers the checked file's
 * lines into one byte buffer, while TBadLines counts what is cut or left out. It then decodes the
 * whole buffer once. The number and percent helpers report bad input by throwing
 * std::runtime_error. SortLevelRows keys every data row before moving any, so a bad cell throws
 * with the rows untouched.
 */
#include "LevelFile.h"

#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "EngineFormat.h"
#include "util/BadLines.h"
#include "util/CheckedFile.h"
#include "util/Text.h"

namespace qv {

QStringList ReadLevelLines(const std::filesystem::path& path, const std::string& tracePrefix) {
  TBadLines bad(tracePrefix, path.filename().string());
  QByteArray bytes;
  std::size_t lines = 0, past = 0;
  std::string problem;
  const TFileCheck check =
      ForEachCheckedLine(path, MaxLevelFileBytes, MaxLevelLineBytes, nullptr,
                         [&](std::size_t, std::string_view line, bool cut) {
                           // Lines past the limit are still visited, only to be counted; returning
                           // true keeps the reading going.
                           if (lines == MaxLevelLines) {
                             ++past;
                             return true;
                           }
                           ++lines;
                           // Longer than any level line: the rest of it is skipped.
                           if (cut) bad.Add(lines, line);
                           bytes.append(line.data(), static_cast<qsizetype>(line.size()));
                           bytes.append('\n');
                           return true;
                         },
                         &problem, nullptr, /*crBreaks=*/false);
  if (check != TFileCheck::Ok) {
    // A missing file is not traced but still throws, like every other failed check.
    if (check != TFileCheck::Missing) TraceFileOnce(tracePrefix, path, problem);
    throw std::runtime_error("Cannot open file \"" + path.filename().string() + "\"");
  }
  // Everything past MaxLevelLines is reported as one count rather than line by line.
  bad.Limit("righe", past);
  bad.Trace();
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  // One bad UTF-8 sequence anywhere makes the whole file Latin-1, a decoding that cannot fail.
  if (utf8.hasError()) text = QString::fromLatin1(bytes);
  QStringList out = text.split('\n');
  // Every line was given an LF, so "a\nb\n" splits into "a", "b", "" and the last empty item is
  // dropped; an empty file gives an empty list.
  if (!out.isEmpty() && out.back().isEmpty()) out.removeLast();  // the LF that ends the last line
  return out;
}

QByteArray LevelFileBytes(const QStringList& lines) {
  QString text;
  // Every line ends in CR LF, the last one included.
  for (const QString& line : lines) text += line + "\r\n";
  // "é" (U+00E9) keeps the file Latin-1, one byte per character, while one "€" turns the whole
  // file into UTF-8.
  const bool latin1 = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
  return latin1 ? text.toLatin1() : text.toUtf8();
}

QStringList SplitLevelFields(const QString& line) { return line.split('|', Qt::KeepEmptyParts); }

QString CleanLevelCell(QString cell) {
  for (QChar& c : cell)
    if (c == '|' || c == '\r' || c == '\n') c = ' ';
  return cell;
}

double LevelNumber(const QString& text) {
  const std::optional<double> v = TextToFloat(text.toStdString());
  if (!v) throw std::runtime_error("'" + text.toStdString() + "' is not a valid floating point value");
  return *v;
}

QString LevelPercent(double level, double reference) {
  if (reference == 0) throw std::runtime_error("Floating point division by zero");
  // Level 105 against reference 100 gives (105 - 100) * 100 / 100 = 5.
  const double percent = (level - reference) * 100 / reference;
  if (!std::isfinite(percent)) throw std::runtime_error("Floating point overflow");
  return QString::fromStdString(calcfmt::FormatFloat("00.00", percent));
}

void SortLevelRows(std::vector<QStringList>& rows, int column, bool descending) {
  // Two rows are the header and one level at most, so there is nothing to order.
  if (rows.size() < 3) return;
  std::vector<std::pair<double, QStringList>> keyed;
  keyed.reserve(rows.size() - 1);
  for (std::size_t r = 1; r < rows.size(); ++r)
    keyed.emplace_back(LevelNumber(column < rows[r].size() ? rows[r][column] : QString()), rows[r]);
  // The rows are copied into keyed, so a throw while keying leaves rows untouched; the stable sort
  // keeps equal numbers in file order.
  std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
    return descending ? a.first > b.first : a.first < b.first;
  });
  for (std::size_t r = 1; r < rows.size(); ++r) rows[r] = std::move(keyed[r - 1].second);
}

std::vector<TAdminInfo> ParseAdministrators(const QStringList& lines) {
  std::vector<TAdminInfo> admins;
  for (const QString& line : lines) {
    const qsizetype blank = line.indexOf(' ');
    if (blank < 0) continue;
    // Split at the first blank: "Desk x1" gives Name "Desk" and Identifier "x1", and anything
    // after the first blank goes into the identifier.
    admins.push_back({line.mid(blank + 1), line.left(blank)});
  }
  return admins;
}

std::optional<TAdminInfo> FindAdministrator(const std::vector<TAdminInfo>& admins, const QString& user) {
  if (user.isEmpty()) return std::nullopt;
  for (const TAdminInfo& a : admins)
    if (a.Identifier.compare(user, Qt::CaseInsensitive) == 0) return a;
  return std::nullopt;
}

}  // namespace qv
