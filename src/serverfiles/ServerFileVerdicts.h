#pragma once
// What the reader of a server file says of a new copy before it replaces the last good
// one. The download step runs the verdict on the transfer's worker over the copy written
// beside the local file: nothing when the reader takes it, else why not in a few fixed
// words (the same on every try, so a refusal is traced once while it lasts). A verdict
// only reads the copy: no trace, nothing of a frame, nothing kept.
//
//   files.push_back({url, name, AccProfileVerdict});

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

namespace qv {

using TServerVerdict =
    std::function<std::string(const std::filesystem::path& copy, const std::atomic<bool>& cancelled)>;

// The words of a refusal.
inline constexpr const char* EmptyAnswer = "risposta vuota";
inline constexpr const char* HtmlAnswer = "pagina HTML";
inline constexpr const char* NoValidLine = "nessuna riga valida";
inline constexpr const char* CutFile = "file tagliato";
inline constexpr const char* BadLine = "riga non valida";
inline constexpr const char* BadPicture = "immagine non leggibile";

// An error page: its first character after blanks and a byte-order mark is "<" (HTML,
// XML). No server file starts so; every answer is checked for it.
std::string HtmlVerdict(const std::filesystem::path& copy);
// An answer without a byte.
std::string EmptyVerdict(const std::filesystem::path& copy);
// A text: not empty, and at least one line holds more than blanks.
std::string TextVerdict(const std::filesystem::path& copy, const std::atomic<bool>& cancelled);


}  // namespace qv
