/*
 * Builds the one-minute signal list frame: a read-only, unwrapped text view over a refresh row, a
 * one-second tuning timer and a server download that checks the file's Last-Modified. Each new
 * copy is first judged by SignalListVerdict. It is then parsed off the GUI thread: ReadSignalFile
 * caps the lines, ReadSignalLines splits each on '|' into coloured parts and tests the alert
 * slots, and BuildDocument lays the text out in a document that is moved to the GUI thread. The
 * show step calls ShowReading, which swaps that document into RC, keeps the alert matches and
 * plays their sounds.
 */
#include "TfraGFiltri1Minuto.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include "FrameServices.h"
#include "ServerLines.h"
#include "ServerViewParts.h"
#include "TFrameStatusBar.h"
#include "TServerDownload.h"
#include "TextCat.h"
#include "util/BadLines.h"
#include "util/DateTimeSerial.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Colours are kept in $00BBGGRR order, so red sits in the low byte and ToQColor unpacks them.
constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t Red = 0x0000FF;
constexpr std::uint32_t Green = 0x00FF00;
constexpr std::uint32_t Aqua = 0xFFFF00;
constexpr std::uint32_t Yellow = 0x00FFFF;

// True only when s equals one of the strings exactly, case included; an empty set gives false.
bool OneOf(const std::string& s, std::initializer_list<const char*> set) {
  for (const char* t : set)
    if (s == t) return true;
  return false;
}

}  // namespace

TfraGFiltri1Minuto::TfraGFiltri1Minuto(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGServerFileFrame(owner, style, context),
      // Its trace lines carry the prefix it shares with the tick-by-tick pictures.
      download_(new TServerDownload(this, "TfraGFiltri1Minuto.DownloadAndReadFromHTTP", Context().DownloadDir)) {
  // RC takes stretch 1 and the refresh row none, so a taller window grows only the list.
  auto* view = new QWidget;
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  RC = new QTextEdit(view);
  RC->setObjectName("RC");
  RC->setReadOnly(true);
  RC->setLineWrapMode(QTextEdit::NoWrap);
  // With NoWrap a long signal line scrolls sideways instead of breaking, and both bars stay
  // visible even when not needed.
  RC->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RC->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RC->setStyleSheet("QTextEdit { background: black; color: white; }");
  QFont font("MS Sans Serif");
  font.setPointSize(8);
  RC->setFont(font);
  layout->addWidget(RC, 1);
  pnlRefresh = new QWidget(view);
  pnlRefresh->setObjectName("pnlRefresh");
  auto* row = new QHBoxLayout(pnlRefresh);
  row->setContentsMargins(2, 2, 2, 2);
  btnRefresh = new QPushButton("Refresh", pnlRefresh);
  btnRefresh->setObjectName("btnRefresh");
  btnRefresh->setToolTip("Refresh");
  row->addWidget(btnRefresh);
  row->addStretch(1);
  layout->addWidget(pnlRefresh);
  PlaceInChartArea(*this, view);

  TmrTuning = new QTimer(this);
  TmrTuning->setObjectName("TmrTuning");
  TmrTuning->setInterval(TuningIntervalMs);
  connect(TmrTuning, &QTimer::timeout, this, [this] { guarded("Errore Timer: TmrTuningTimer", [&] { TmrTuningTimer(); }); });
  connect(btnRefresh, &QPushButton::clicked, this,
          [this] { guarded("TfraGFiltri1Minuto.btnRefreshClick", [&] { btnRefreshClick(); }); });

  download_->CheckLastModified = true;
  download_->StatusText = CheckingText;
  download_->PeriodMs = 0;  // the tuning timer asks; nothing re-arms
  // Its period: the check at the same second of the next minute, its tick up to one
  // interval early.
  download_->ShorterApartMs = 60000 - TuningIntervalMs;
  download_->Files = [this] {
    // A list emptied or shortened by the server (the day's first minutes, old signals gone)
    // is taken when it says so twice.
    return std::vector<TServerFile>{
        {ServerFileUrl(Profile().BaseUrl + Folder, FileName), FileName, SignalListVerdict, TShrink::Anything}};
  };
  // Read off the GUI thread against the alert settings of the run's end; a version that
  // does not read leaves the list that was shown, and the status says since when. A
  // window that shows no list yet shows the last good copy; its signals sound no alarm:
  // they were the server's news before.
  download_->ReadCopiesUntilShown = true;
  // The outer lambda runs when a run starts and copies the alert settings, trace prefix, font and
  // GUI thread; the inner one reads with those copies and touches no widget, and only the returned
  // show step uses this.
  download_->Parser = [this]() -> TServerParse {
    return [this, alerts = AlertSettings(), prefix = download_->TracePrefix, font = RC->font(),
            gui = QThread::currentThread()](
               const std::vector<TServerFileResult>& files, const std::atomic<bool>& cancelled) mutable {
      // With no result or no file on disk there is nothing to show, so the run fails with this
      // message.
      std::error_code ec;
      if (files.empty() || !std::filesystem::is_regular_file(files.front().LocalPath, ec))
        throw std::runtime_error("lista segnali non scaricata");
      if (!files.front().Ok()) alerts.On = false;
      const std::filesystem::path& path = files.front().LocalPath;
      // Lines beyond MaxLines are counted in past and reported under "righe" before the trace is
      // written.
      TBadLines bad(prefix, path.filename().string());
      std::size_t past = 0;
      const std::vector<std::string> lines = ReadSignalFile(path, cancelled, past);
      bad.Limit("righe", past);
      bad.Trace();
      auto reading = std::make_shared<TReading>(ReadSignalLines(lines, alerts));
      // The document is laid out here, off the GUI thread, then moved to the GUI thread so RC can
      // take it there.
      reading->Document = BuildDocument(*reading, font);
      reading->Document->moveToThread(gui);
      // The reading is shared so that the copyable show lambda can carry its move-only document.
      return TServerShow([this, reading] { ShowReading(*reading); });
    };
  };
  // Status texts go to field 1 of the status bar and are repainted at once.
  download_->ShowStatus = [this](const std::string& t) {
    SB->SetText(1, t);
    SB->repaint();
  };
}

// FirstLoad is reset so that the first reading shown may size the window, and the timer starts
// before the first fetch.
void TfraGFiltri1Minuto::LoadHistory(const TRecSymbol& Symbol) {
  TfraGBase::LoadHistory(Symbol);
  FirstLoad = true;
  TmrTuning->start();
  // The list (or its last good copy) as the window opens, not at the first check of the
  // server up to a minute later.
  DownloadAndReadFromHTTP();
}

void TfraGFiltri1Minuto::SaveSettings() {
  TfraGBase::SaveSettings();
  info_.AccTbTDate.clear();
}

bool TfraGFiltri1Minuto::DownloadBusy() const { return download_->Busy(); }

// The timer ticks every second but fetches only when the frame clock reads second 12: a tick at
// 10:15:12.4 fetches, one at 10:15:13.1 does not. A closed frame or a busy download skips the
// tick.
void TfraGFiltri1Minuto::TmrTuningTimer() {
  if (Closed() || DownloadBusy()) return;
  if (DecodeDateTime(FrameNow()).second == CheckSecond) DownloadAndReadFromHTTP();
}

// A click during a run is dropped, not queued.
void TfraGFiltri1Minuto::btnRefreshClick() {
  if (!DownloadBusy()) DownloadAndReadFromHTTP();
}

void TfraGFiltri1Minuto::DownloadAndReadFromHTTP() { download_->Refresh(); }

// deleteLater posts the deletion to the thread the document belongs to, so it is never destroyed
// from another thread.
void TfraGFiltri1Minuto::TLaterDelete::operator()(QTextDocument* d) const { d->deleteLater(); }

std::unique_ptr<QTextDocument, TfraGFiltri1Minuto::TLaterDelete> TfraGFiltri1Minuto::BuildDocument(
    const TReading& Reading, const QFont& Font) {
  // Undo is off because the text is only ever replaced whole, and all inserts form one edit block.
  std::unique_ptr<QTextDocument, TLaterDelete> doc(new QTextDocument);
  doc->setUndoRedoEnabled(false);
  doc->setDefaultFont(Font);
  QTextCursor cursor(doc.get());
  cursor.beginEditBlock();
  for (const std::vector<TPart>& line : Reading.Lines) {
    for (const TPart& part : line) {
      QTextCharFormat format;
      format.setForeground(ToQColor(part.Colour));
      format.setFontWeight(part.Bold ? QFont::Bold : QFont::Normal);
      // Bold parts are also larger: BoldPoints (11) against TextPoints (9).
      format.setFontPointSize(part.Bold ? BoldPoints : TextPoints);
      cursor.insertText(QString::fromStdString(part.Text), format);
    }
    // Each signal ends with a new block, so the document ends with one empty block after the last
    // line.
    cursor.insertBlock();
  }
  cursor.endEditBlock();
  return doc;
}

void TfraGFiltri1Minuto::ShowReading(TReading& Reading) {
  if (Closed()) return;
  // A reading made on the GUI thread by RenderSignalList comes without a document and gets one
  // here, in RC's font.
  if (!Reading.Document) Reading.Document = BuildDocument(Reading, RC->font());
  // The text edit frees a document of its own as it takes the next; one of ours goes here.
  const QPointer<QTextDocument> shown = RC->document();
  // After release the document belongs to RC as its child.
  QTextDocument* doc = Reading.Document.release();
  doc->setParent(RC);
  RC->setDocument(doc);
  if (shown && shown != doc && shown->parent() == RC) shown->deleteLater();
  ScrollToTop();
  // Only a reading that tested alerts replaces the stored matches; otherwise the previous ones
  // stay.
  if (Reading.AlertsTested) {
    AlertMatch = Reading.Match;
    AlertAny = Reading.Any;
  }
  SoundAlerts();
  // Only the first reading after LoadHistory sizes the window, to FirstSize by FirstSize, and only
  // when its geometry was not restored.
  if (FirstLoad) {
    FirstLoad = false;
    if (!GraphRec.Restored) ResizeChartWindow(*this, FirstSize, FirstSize);
  }
}

// Plays the trimmed sound file of every matched slot and skips empty names. Nothing plays when
// sounds or these alerts are off, when no slot matched, or when there is no player.
void TfraGFiltri1Minuto::SoundAlerts() {
  if (!Context().SoundsOn() || !Profile().AL_FiltriVolumi1MinutoEnable || !AlertAny) return;
  ISoundPlayer* player = Context().Services().Sound;
  if (!player) return;
  for (std::size_t j = 0; j < AlertMatch.size(); ++j) {
    const std::string sound = Trim(Profile().AL_FiltriVol1MinAlarms[j]);
    if (AlertMatch[j] && !sound.empty()) player->PlayAsync(sound);
  }
}

// The time of day is taken now, so signal ages are counted from the moment the run starts; the ten
// slots' symbols and types are copied with it.
TfraGFiltri1Minuto::TAlertSettings TfraGFiltri1Minuto::AlertSettings() const {
  TAlertSettings a;
  a.On = Context().SoundsOn() && Profile().AL_FiltriVolumi1MinutoEnable;
  a.Now = TimeOf(FrameNow());
  for (std::size_t j = 0; j < a.Symbols.size(); ++j) {
    a.Symbols[j] = Profile().AL_FiltriVol1MinSymbols[j];
    a.Types[j] = Profile().AL_FiltriVol1MinTypes[j];
  }
  return a;
}

// Reads and shows on the GUI thread; if ReadSignalLines throws, ShowReading is never reached and
// the text stays.
void TfraGFiltri1Minuto::RenderSignalList(const std::vector<std::string>& Lines) {
  TReading reading = ReadSignalLines(Lines, AlertSettings());
  ShowReading(reading);
}

// A line with fewer than four fields, or whose third field is not a whole number, makes the whole
// reading throw. Shown fields are cut to MaxFieldChars.
TfraGFiltri1Minuto::TReading TfraGFiltri1Minuto::ReadSignalLines(const std::vector<std::string>& Lines,
                                                                 const TAlertSettings& Alerts) {
  TReading r;
  r.AlertsTested = Alerts.On;
  auto field = [](const std::string& f) { return f.substr(0, MaxFieldChars); };
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    const std::vector<std::string> f = SplitOnChar('|', Lines[i]);
    const std::string shown = TBadLines::Shown(Lines[i]);
    if (f.size() < 4) throw std::runtime_error("riga con meno di 4 campi: " + shown);
    const std::string type = Trim(f[2]);
    const std::optional<long long> typeNumber = TextToInt(type);
    if (!typeNumber) throw std::runtime_error("tipo non numerico: " + shown);
    // Only the first AlertLines lines are tested, and each of them must carry a readable time.
    if (Alerts.On && i < static_cast<std::size_t>(AlertLines)) {
      // The time after the first five characters, with ":" or "." between its parts.
      const std::optional<DateTime> t = ParseTime(Trim(f[0].size() > 5 ? f[0].substr(5) : std::string()));
      if (!t) throw std::runtime_error("ora non valida: " + shown);
      // The age is in whole seconds either way, with a small epsilon against rounding: against
      // 10:00:25, a signal at 10:00:05 is 20 s old and still tested, while one at 10:00:04 is 21 s
      // old and is not.
      const double age = std::trunc(std::fabs(*t - Alerts.Now) * 86400.0 + 1e-6);
      if (age <= AlertMaxAgeSecs) {
        // A slot matches when its symbol text contains the product and its type is empty or equal.
        // Match[j] is reassigned by each tested line naming the slot's product, while Any stays
        // true once set.
        for (std::size_t j = 0; j < r.Match.size(); ++j) {
          const std::string& symbols = Alerts.Symbols[j];
          // An empty product is found in no slot.
          if (symbols.empty() || f[1].empty() || symbols.find(f[1]) == std::string::npos) continue;
          const std::string& slotType = Alerts.Types[j];
          r.Match[j] = slotType.empty() || slotType == type;
          r.Any = r.Any || r.Match[j];
        }
      }
    }
    // Every line gets four parts: time coloured by type, product by group, type padded with
    // blanks, and white text. Exactly six fields add a bold trend word and a white tail; five or
    // seven show only the four.
    std::vector<TPart> parts = {{field(f[0]), SignalTypeColor(*typeNumber), false},
                                {field(f[1]), ProductGroupColor(f[1]), false},
                                {Cat(" ", field(f[2]), " "), White, false},
                                {field(f[3]), White, false}};
    if (f.size() == 6) {
      parts.push_back({field(f[4]), TrendWordColor(f[4]), true});
      parts.push_back({field(f[5]), White, false});
    }
    r.Lines.push_back(std::move(parts));
  }
  return r;
}

// The first line cut at MaxLineChars stops the read with its one-based number; lines past MaxLines
// are counted in Past, not kept.
std::vector<std::string> TfraGFiltri1Minuto::ReadSignalFile(const std::filesystem::path& File,
                                                           const std::atomic<bool>& Cancelled, std::size_t& Past) {
  std::vector<std::string> lines;
  ForEachLine(File, MaxLineChars, &Cancelled, [&](std::size_t no, std::string_view line, bool cut) {
    if (cut) throw std::runtime_error("riga " + std::to_string(no + 1) + " troppo lunga");
    if (lines.size() < MaxLines)
      lines.emplace_back(line);
    else
      ++Past;
    return true;
  });
  return lines;
}

// Returns an empty string for a usable copy, else the text of the first failing check: empty file,
// unfinished last line, no line, or a line too long or unreadable. Default alert settings are off,
// so line times are not checked here.
std::string TfraGFiltri1Minuto::SignalListVerdict(const std::filesystem::path& Copy, const std::atomic<bool>& Cancelled) {
  if (std::string empty = EmptyVerdict(Copy); !empty.empty()) return empty;
  if (std::string cut = LineEndVerdict(Copy); !cut.empty()) return cut;
  std::size_t past = 0;
  try {
    const std::vector<std::string> lines = ReadSignalFile(Copy, Cancelled, past);
    if (lines.empty()) return NoValidLine;
    ReadSignalLines(lines, {});
  } catch (const std::exception&) {
    return BadLine;
  }
  return {};
}

// Adds one part at the end of RC's own text and leaves the cursor after it, with the same formats
// as BuildDocument.
void TfraGFiltri1Minuto::AppendColoredText(const std::string& Text, std::uint32_t Colour, bool Bold) {
  QTextCursor cursor = RC->textCursor();
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  format.setForeground(ToQColor(Colour));
  format.setFontWeight(Bold ? QFont::Bold : QFont::Normal);
  format.setFontPointSize(Bold ? BoldPoints : TextPoints);
  cursor.insertText(QString::fromStdString(Text), format);
  RC->setTextCursor(cursor);
}

// Called after each new document, so every list shown starts at its first line.
void TfraGFiltri1Minuto::ScrollToTop() {
  RC->moveCursor(QTextCursor::Start);
  RC->verticalScrollBar()->setValue(0);
}

// "a||b|" gives "a", "", "b", ""; text with no delimiter comes back as one part, and empty text
// gives one empty part.
std::vector<std::string> TfraGFiltri1Minuto::SplitOnChar(char Delimiter, const std::string& Text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = Text.find(Delimiter); at != std::string::npos; at = Text.find(Delimiter, start)) {
    parts.push_back(Text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(Text.substr(start));
  return parts;
}

// Any type not listed here, 1 and negative numbers included, shows white.
std::uint32_t TfraGFiltri1Minuto::SignalTypeColor(long long type) {
  switch (type) {
    case 2: return Yellow;
    case 3: return 0xC400C4;  // purple
    case 4: return 0x4080FF;  // orange
    case 5: return Red;
    case 6: return Green;
    case 7: return Aqua;
    default: return White;
  }
}

// Matches are exact and case-sensitive; any other product, empty included, is white.
std::uint32_t TfraGFiltri1Minuto::ProductGroupColor(const std::string& product) {
  if (OneOf(product, {"NQ", "ES", "YM", "RTY"})) return Red;
  if (OneOf(product, {"GBL", "BTP", "ZN"})) return Green;
  if (OneOf(product, {"GC", "CL", "SI", "HG"})) return Aqua;
  if (OneOf(product, {"GBP", "EUR", "AUD"})) return Yellow;
  return White;
}

// Any other word is white.
std::uint32_t TfraGFiltri1Minuto::TrendWordColor(const std::string& word) {
  if (SameText(word, "Sale")) return Green;
  if (SameText(word, "Scende")) return Red;
  return White;
}

// The low byte becomes red: Red (0x0000FF) gives QColor(255, 0, 0), and 0x4080FF gives (255, 128,
// 64).
QColor TfraGFiltri1Minuto::ToQColor(std::uint32_t colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace qv
