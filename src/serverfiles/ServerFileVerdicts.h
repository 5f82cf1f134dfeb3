#pragma once
// What the reader of a server file says of a new copy before it replaces the last good
// one. The download step runs the verdict on the transfer's worker over the copy written
// beside the local file: nothing when the reader takes it, else why not in a few fixed
// words (the same on every try, so a refusal is traced once while it lasts). A verdict
// only reads the copy: no trace, nothing of a frame, nothing kept.
//
//   files.push_back({url, name, AccProfileVerdict});

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qv {

using TServerVerdict =
    std::function<std::string(const std::filesystem::path& copy, const std::atomic<bool>& cancelled)>;

// The words of a refusal.
inline constexpr const char* EmptyAnswer = "risposta vuota";
inline constexpr const char* HtmlAnswer = "pagina HTML";
inline constexpr const char* NoValidLine = "nessuna riga valida";
inline constexpr const char* CutFile = "file tagliato";
// The whole lines that begin the last good copy, of a kind that can really be shorter.
inline constexpr const char* ShorterFile = "file più corto della copia";
inline constexpr const char* BadLine = "riga non valida";
inline constexpr const char* BadPicture = "immagine non leggibile";
inline constexpr const char* TooLarge = "file troppo grande";

// An error page: its first character after blanks and a byte-order mark is "<" (HTML,
// XML). No server file starts so; every answer is checked for it.
std::string HtmlVerdict(const std::filesystem::path& copy);
// An answer without a byte.
std::string EmptyVerdict(const std::filesystem::path& copy);
// A text whose last byte is no line break: its last line was cut on the server (a cut
// inside a line also leaves it short of fields, or a number short of digits, which no
// reader could tell from a whole line). Every text reader's verdict asks it first.
std::string LineEndVerdict(const std::filesystem::path& copy);
// A text: not empty, its last line whole, and at least one line holds more than blanks.
std::string TextVerdict(const std::filesystem::path& copy, const std::atomic<bool>& cancelled);
// The same for a text its reader takes up to maxBytes of.
TServerVerdict TextVerdictUpTo(std::uintmax_t maxBytes);

// A file cut on the server at a line end reads like a shorter file, unless its format has
// an end. An answer that is the beginning of the last good copy (the same bytes, fewer of
// them) is such a cut: nothing else makes a list or a series lose its last lines. An
// empty answer is each reader's to judge.
std::string PrefixVerdict(const std::filesystem::path& copy, const std::filesystem::path& lastGood,
                          const std::atomic<bool>& cancelled);
// An answer without text (no byte, line breaks and blanks alone) is no file: it never
// replaces a last good copy that holds text, whatever its reader makes of it.
std::string BlankVerdict(const std::filesystem::path& copy, const std::filesystem::path& lastGood,
                         const std::atomic<bool>& cancelled);
// What the download step asks of every answer before it replaces lastGood: no HTML page,
// the reader's verdict (without one, not empty), not blank over a copy with text, and not
// the beginning of lastGood.
std::string JudgeServerCopy(const TServerVerdict& reader, const std::filesystem::path& copy,
                            const std::filesystem::path& lastGood, const std::atomic<bool>& cancelled);

// Whether a kind's content can be empty or shorter, and so an answer that says only that
// (ShorterAnswer) may be the server's file.
enum class TShrink {
  Never,
  // Shorter, or whole blank lines where its reader takes them (the pictures' folder: an
  // empty line); never no byte: the start-up lists.
  Lines,
  Anything,  // shorter or empty, no byte too (the signal list)
};
// A refusal that says only that the answer is empty or shorter: empty (no byte where the
// kind may be so; or, where its reader takes that, whole lines without text), no entry its
// reader takes though it holds text (line breaks and blanks alone are a cut to a reader
// that wants an entry), or the beginning of lastGood. A last line without its line feed
// ("\r") is a cut however blank.
bool ShorterAnswer(TShrink shrink, const std::string& refusal, const std::filesystem::path& copy,
                   const std::filesystem::path& lastGood, const std::atomic<bool>& cancelled);
// A digest of the copy's bytes (FNV-1a, 64 bits), to tell an answer the server repeats;
// none when it cannot be read.
std::optional<std::uint64_t> CopyDigest(const std::filesystem::path& copy, const std::atomic<bool>& cancelled);


}  // namespace qv
