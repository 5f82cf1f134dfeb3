/*
 * Judges a downloaded copy of a server file before it replaces the last good one: each verdict
 * returns an empty string to accept and one of the fixed refusal words otherwise. JudgeServerCopy
 * runs them in a set order (HTML page, the kind's reader or plain emptiness, blank over text,
 * beginning of the last good copy), and the first refusal wins. ShorterAnswer looks again at a
 * refusal to tell whether it only says the file got shorter or empty. The long scans check the
 * cancelled flag between blocks and stop early when it turns true.
 */
#include "ServerFileVerdicts.h"

#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>

#include "ServerLines.h"
#include "util/CheckedFile.h"
#include "util/Text.h"

namespace qv {

std::string HtmlVerdict(const std::filesystem::path& copy) {
  TCheckedFile file;
  if (file.Open(copy, MaxServerFileBytes) != TFileCheck::Ok) return {};
  // Only the first 512 bytes are looked at, so an answer whose first 512 bytes are all blanks is
  // not taken for a page.
  char head[512];
  const std::size_t n = file.Read(head, sizeof head);
  std::string_view text(head, n);
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '<' ? HtmlAnswer : std::string();
}

std::string EmptyVerdict(const std::filesystem::path& copy) {
  std::error_code ec;
  // The error_code form keeps a missing file from throwing: it sets ec, so only a file that exists
  // with 0 bytes is called empty.
  return std::filesystem::file_size(copy, ec) == 0 && !ec ? EmptyAnswer : std::string();
}

namespace {

// The file's last byte (EOF when it fails to read); none when it is empty or will not open.
std::optional<int> LastByte(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  // Opened at the end, tellg gives the size; 0 or less covers both an empty file and a failed
  // open.
  if (!in || in.tellg() <= 0) return std::nullopt;
  in.seekg(-1, std::ios::end);
  return in.get();
}

}  // namespace

std::string LineEndVerdict(const std::filesystem::path& copy) {
  const std::optional<int> last = LastByte(copy);
  // With no last byte there is no cut to report; an empty answer is EmptyVerdict's to refuse.
  return !last || *last == '\n' || *last == '\r' ? std::string() : CutFile;
}

namespace {

std::string TextUpTo(const std::filesystem::path& copy, const std::atomic<bool>& cancelled, std::uintmax_t maxBytes) {
  // The order matters: an empty file must say EmptyAnswer, which LineEndVerdict would otherwise
  // miss, and an oversized one is refused before any line is read.
  if (std::string empty = EmptyVerdict(copy); !empty.empty()) return empty;
  std::error_code ec;
  if (std::filesystem::file_size(copy, ec) > maxBytes && !ec) return TooLarge;
  if (std::string cut = LineEndVerdict(copy); !cut.empty()) return cut;
  bool text = false;
  // The callback returns false at the first line holding a non-blank, so text is left true only
  // when such a line exists.
  ForEachCheckedLine(copy, maxBytes, MaxServerLine, &cancelled, [&](std::size_t, std::string_view line, bool) {
    text = line.find_first_not_of(" \t") != std::string_view::npos;
    return !text;
  });
  return text ? std::string() : NoValidLine;
}

}  // namespace

std::string TextVerdict(const std::filesystem::path& copy, const std::atomic<bool>& cancelled) {
  return TextUpTo(copy, cancelled, MaxServerFileBytes);
}

TServerVerdict TextVerdictUpTo(std::uintmax_t maxBytes) {
  return [maxBytes](const std::filesystem::path& copy, const std::atomic<bool>& cancelled) {
    return TextUpTo(copy, cancelled, maxBytes);
  };
}

std::string PrefixVerdict(const std::filesystem::path& copy, const std::filesystem::path& lastGood,
                          const std::atomic<bool>& cancelled) {
  TCheckedFile answer, good;
  if (answer.Open(copy, MaxServerFileBytes) != TFileCheck::Ok || answer.Size() == 0) return {};
  // Only a non-empty answer strictly shorter than the good copy can be its beginning: 10 bytes
  // against 30 whose first 10 match give CutFile.
  if (good.Open(lastGood, MaxServerFileBytes) != TFileCheck::Ok || good.Size() <= answer.Size()) return {};
  char a[16384], g[sizeof a];
  for (;;) {
    if (cancelled.load(std::memory_order_relaxed)) return {};
    const std::size_t n = answer.Read(a, sizeof a);
    if (n == 0) return CutFile;  // every byte of the answer begins the good copy
    std::size_t m = 0;
    // Read may return fewer bytes than asked, so the good copy is read until it matches the
    // answer's block length before comparing.
    while (m < n) {
      const std::size_t got = good.Read(g + m, n - m);
      if (got == 0) return {};
      m += got;
    }
    if (std::memcmp(a, g, n) != 0) return {};
  }
}

namespace {

// A file with a byte other than blanks and line breaks; false when it cannot be read.
bool HoldsText(const std::filesystem::path& file, const std::atomic<bool>& cancelled) {
  TCheckedFile f;
  if (f.Open(file, MaxServerFileBytes) != TFileCheck::Ok) return false;
  char block[16384];
  while (const std::size_t n = f.Read(block, sizeof block)) {
    if (cancelled.load(std::memory_order_relaxed)) return false;
    if (std::string_view(block, n).find_first_not_of(" \t\r\n") != std::string_view::npos) return true;
  }
  return false;
}

// A lone "\r" at the end is a CR-LF cut after its first byte.
bool EndsWithLineFeed(const std::filesystem::path& file) { return LastByte(file) == '\n'; }

}  // namespace

std::string BlankVerdict(const std::filesystem::path& copy, const std::filesystem::path& lastGood,
                         const std::atomic<bool>& cancelled) {
  // Refused only when the answer lacks text and the last good copy has some; with no readable last
  // good copy a blank answer passes.
  if (HoldsText(copy, cancelled) || !HoldsText(lastGood, cancelled)) return {};
  return EmptyAnswer;
}

bool ShorterAnswer(TShrink shrink, const std::string& refusal, const std::filesystem::path& copy,
                   const std::filesystem::path& lastGood, const std::atomic<bool>& cancelled) {
  if (shrink == TShrink::Never) return false;
  if (refusal == EmptyAnswer) {
    // A zero-byte answer counts as merely shorter only for TShrink::Anything; otherwise it must be
    // blank lines ending in a line feed.
    if (!EmptyVerdict(copy).empty()) return shrink == TShrink::Anything;
    return !HoldsText(copy, cancelled) && EndsWithLineFeed(copy);
  }
  if (refusal == NoValidLine) return TextVerdict(copy, cancelled).empty();
  // A line cut inside stays a cut; only the whole lines that begin the last good copy.
  return refusal == CutFile && LineEndVerdict(copy).empty() && PrefixVerdict(copy, lastGood, cancelled) == CutFile;
}

std::optional<std::uint64_t> CopyDigest(const std::filesystem::path& copy, const std::atomic<bool>& cancelled) {
  TCheckedFile file;
  if (file.Open(copy, MaxServerFileBytes) != TFileCheck::Ok) return std::nullopt;
  TFnv1a h;
  char block[16384];
  while (const std::size_t n = file.Read(block, sizeof block)) {
    if (cancelled.load(std::memory_order_relaxed)) return std::nullopt;
    // Each byte goes in as unsigned char, so the digest does not depend on whether char is signed.
    for (std::size_t i = 0; i < n; ++i) h.Add(static_cast<unsigned char>(block[i]));
  }
  return h.Value;
}

std::string JudgeServerCopy(const TServerVerdict& reader, const std::filesystem::path& copy,
                            const std::filesystem::path& lastGood, const std::atomic<bool>& cancelled) {
  if (std::string html = HtmlVerdict(copy); !html.empty()) return html;
  if (std::string refused = reader ? reader(copy, cancelled) : EmptyVerdict(copy); !refused.empty()) return refused;
  if (std::string blank = BlankVerdict(copy, lastGood, cancelled); !blank.empty()) return blank;
  return PrefixVerdict(copy, lastGood, cancelled);
}

}  // namespace qv
