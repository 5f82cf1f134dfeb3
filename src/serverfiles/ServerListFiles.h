#pragma once
// Readers of the analysis server's list files that the program downloads at start-up:
// which profile configurations, products, futures and report windows exist. Each reads
// the lines of its file; a line that does not read, or whose name is longer than any
// name the lists hold, is skipped, and the skipped lines are traced with the prefix as
// one summary per file. Each list holds at most MaxListEntries entries.

#include <array>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ServerFileVerdicts.h"
#include "app/ServerListRecords.h"

namespace qv {

// The server files and the folder they are in, below the profile's BaseUrl.
inline constexpr const char* AccCumFolder = "ita/AccCum/";
inline constexpr const char* ImagesPathFile = "PathAccelerazioniTickTick.txt";
inline constexpr const char* AccumulateListFile = "NomiGraficiAccCumulate9Prodotti.txt";
inline constexpr const char* ProductListFile = "NomiGraficiAccCumulate1prodotto.txt";
inline constexpr const char* FutureListFile = "Nomi_future_acc_tickbytick.txt";
inline constexpr const char* Acc30TrendIntervalsFile = "Acc30Tendenziale_intervalli.txt";
inline constexpr const char* Acc30HistoryIntervalsFile = "Acc30analisiRealtime_intervalli.txt";
inline constexpr const char* AnalysisListFile = "Analisi1minuto.ini";
// The lists fetched at start-up, in the order they are asked for.
inline constexpr std::array<const char*, 6> StartupListFiles = {ImagesPathFile,          AccumulateListFile,
                                                                ProductListFile,         FutureListFile,
                                                                Acc30TrendIntervalsFile, Acc30HistoryIntervalsFile};

// Bounds of every list: entries (lines) read and the characters of one name.
inline constexpr std::size_t MaxListEntries = 2000;
inline constexpr std::size_t MaxListName = 200;
// The first MaxListEntries lines of a list file, each at most MaxListName x 4 characters
// long (a longer one is counted as bad and comes empty, keeping the place of the lines
// after it, or is dropped); none when the file is missing. What is left out is traced
// with the prefix.
std::vector<std::string> ReadListLines(const std::filesystem::path& file, const std::string& tracePrefix,
                                       const std::atomic<bool>* cancelled = nullptr, bool keepPlaces = true);

// "PathAccelerazioniTickTick.txt": its first line + "/" when that is an http or https
// URL; nothing when the line is empty; another scheme is traced and refused.
std::optional<std::string> ReadImagesFolder(const std::vector<std::string>& lines, const std::string& tracePrefix);
// "NomiGraficiAccCumulate9Prodotti.txt": one entry per line holding a "|": the text
// before the first "|" and all the text after it.
std::vector<TAccumulateDynamic> ReadAccumulateList(const std::vector<std::string>& lines);
// "NomiGraficiAccCumulate1prodotto.txt": line 1 the kinds separated by "|"; every further
// line a product name, "|" and its integer id.
void ReadProductFile(const std::vector<std::string>& lines, std::vector<std::string>& kinds,
                     std::vector<TNamedId>& products, const std::string& tracePrefix);
// "Nomi_future_acc_tickbytick.txt": line 1 a heading; every further line a name,
// optionally "," and its tab number (else the line's index in the file).
std::vector<TNamedId> ReadFutureList(const std::vector<std::string>& lines, const std::string& tracePrefix);
// The two interval files: line 1 the period in seconds (an empty line keeps info's);
// every further line holding "|" a window "hh.nn.ss|hh.nn.ss". Intervals are replaced,
// NextInterval starts again at 0.
void ReadIntervals(const std::vector<std::string>& lines, TAcc30UpdateInfo& info, const std::string& tracePrefix);

// The verdict of a list's reader on a new copy of the list of that name: none takes a
// last line cut short (LineEndVerdict); the images folder file any other answer but a
// page (an empty one names no folder, and replaces no copy that names one); the kinds, the
// products (after the line of kinds) and the futures (after the heading) at least one
// entry; an interval file its period (or an empty first line and a window) and every
// window line; the instrument list a line of text. None for another name.
TServerVerdict ListFileVerdict(std::string_view localName);
// The start-up lists' content can be shorter (TServerFile::MayShrink): kinds, products,
// futures or windows dropped, the pictures' folder an empty line (the lists' own folder).
// Never no byte; nor line breaks alone where the reader wants an entry.
TShrink ListMayShrink(std::string_view localName);

}  // namespace qv
