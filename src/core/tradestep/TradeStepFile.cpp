/*
 * Turns one instrument's trade step into the keys of an ini section and reads such a section back.
 * Writing goes through TText, which appends each value as a "key=value" line ending in CR LF: the
 * refused rises become a comma list, and each held list becomes a count followed by numbered lines
 * of semicolon-separated fields. Reading checks every value with VolumeOf, FlagOf and ParseHeld.
 * Any bad or missing value rejects the whole entry instead of keeping part of it. An entry without
 * "Giorno" takes its day from its first held record, or else from the file's time.
 */
#include "tradestep/TradeStepFile.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "IntakeBounds.h"
#include "util/Text.h"

namespace qv::stepfile {

namespace {

// ---- writing

void AppendNumber(std::string& out, double v) {
  // std::to_chars with no format writes the shortest text that reads back as the same double, so
  // times and prices survive a write and read unchanged.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void AppendVolume(std::string& out, Volume v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

class TText {
 public:
  void Key(std::string_view key, std::string_view value) { Line(key, [&](std::string& out) { out += value; }); }
  void Key(std::string_view key, Volume value) { Line(key, [&](std::string& out) { AppendVolume(out, value); }); }
  template <class Value>
  void Line(std::string_view key, Value value) {
    text_ += key;
    text_ += '=';
    value(text_);
    text_ += "\r\n";
  }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

void PutRefused(TText& out, std::string_view key, const TRefusedRises& r) {
  out.Line(key, [&](std::string& text) {
    for (std::size_t i = 0; i < r.Rises.size(); ++i) {
      if (i > 0) text += ',';
      AppendVolume(text, r.Rises[i]);
    }
  });
  // Only the count of rises held beyond those listed one by one is written, under key+"Esclusi".
  // ReadRefused refuses each listed rise again and then passes this count to LeaveOut.
  std::string left(key);
  left += "Esclusi";
  out.Key(left, r.Held - r.Listed());
}

void AppendHeld(std::string& out, const THeldTrade& h) {
  for (const double v : {h.Time, h.Last, h.Open, h.High, h.Low}) {
    AppendNumber(out, v);
    out += ';';
  }
  for (const Volume v : {h.LastSize, h.Cum, h.Day}) {
    AppendVolume(out, v);
    out += ';';
  }
  // Tipo is kept only as zero or nonzero, so any nonzero side reads back as 1.
  for (const bool b : {h.SourceInBand, h.Tipo != 0, h.Print}) out += b ? "1;" : "0;";
  // Whole is the last field and has no trailing ';', so a record has 12 fields: 5 times and
  // prices, 3 volumes, 3 flags and Whole.
  out += h.Whole ? '1' : '0';
}

void PutRecords(TText& out, const std::string& key, const std::vector<THeldTrade>& v) {
  // The count goes under the key itself and the records under numbered keys. For example, two
  // records become Tenuto=2, Tenuto1=... and Tenuto2=....
  out.Key(key, static_cast<Volume>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i)
    out.Line(key + std::to_string(i + 1), [&](std::string& text) { AppendHeld(text, v[i]); });
}

// ---- reading: a file a user can edit, every value checked

std::optional<Volume> VolumeOf(std::string_view text) {
  const auto v = TextToInt(text);
  return v && IsMarketVolume(*v) ? std::optional<Volume>(*v) : std::nullopt;
}

std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  // Empty text yields no parts, so an empty refusal list reads as no rises. Otherwise "a,b" gives
  // two parts, and a trailing separator gives an empty last part.
  if (text.empty()) return out;
  for (std::size_t at = 0;;) {
    const std::size_t next = text.find(sep, at);
    out.push_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) return out;
    at = next + 1;
  }
}

bool ReadRefused(const IniFile& ini, const std::string& s, const std::string& key, TRefusedRises& out) {
  const std::string text = ini.Get(s, key, "");
  const auto parts = Split(text, ',');
  // A list longer than Depth is rejected rather than cut short.
  if (parts.size() > TRefusedRises::Depth) return false;
  for (const std::string_view p : parts) {
    const auto v = VolumeOf(p);
    if (!v || *v <= 0) return false;
    out.Refuse(*v);
  }
  // A missing "Esclusi" key reads as 0 left out.
  const auto left = VolumeOf(ini.Get(s, key + "Esclusi", "0"));
  if (!left) return false;
  out.LeaveOut(*left);
  return true;
}

// A price as a source's adapter may have left it: none (0) or one a market has.
bool IsHeldPrice(double p) { return p == 0 || IsMarketPrice(p); }

std::optional<bool> FlagOf(std::string_view f) {
  if (f == "0") return false;
  if (f == "1") return true;
  return std::nullopt;
}

// One held record; a record of an earlier version has no Whole field.
std::optional<THeldTrade> ParseHeld(std::string_view text) {
  const auto f = Split(text, ';');
  // 11 fields is a record with no Whole field and 12 is the full form. Any other count is
  // rejected.
  if (f.size() != 11 && f.size() != 12) return std::nullopt;
  THeldTrade h;
  double* prices[] = {&h.Time, &h.Last, &h.Open, &h.High, &h.Low};
  for (std::size_t i = 0; i < 5; ++i) {
    const auto v = TextToFloat(f[i]);
    if (!v) return std::nullopt;
    *prices[i] = *v;
  }
  if (!IsMarketTime(h.Time) || !IsHeldPrice(h.Last) || !IsHeldPrice(h.Open) || !IsHeldPrice(h.High) ||
      !IsHeldPrice(h.Low))
    return std::nullopt;
  // The adapter's size as it came, a negative one too; the volumes as the step counted them.
  const auto size = TextToInt(f[5]);
  const auto cum = VolumeOf(f[6]);
  // LastSize and Day may be negative, so they are only bounded by magnitude. Cum must pass as a
  // market volume.
  const auto day = TextToInt(f[7]);
  if (!size || std::abs(*size) > MaxMarketVolume || !cum || !day || std::abs(*day) > MaxMarketVolume)
    return std::nullopt;
  h.LastSize = *size;
  h.Cum = *cum;
  h.Day = *day;
  // A missing twelfth field counts as Whole false.
  std::optional<bool> flags[4] = {FlagOf(f[8]), FlagOf(f[9]), FlagOf(f[10]), f.size() == 12 ? FlagOf(f[11]) : false};
  for (const auto& b : flags)
    if (!b) return std::nullopt;
  h.SourceInBand = *flags[0];
  h.Tipo = *flags[1] ? 1 : 0;
  h.Print = *flags[2];
  h.Whole = *flags[3];
  return h;
}

bool ReadRecords(const IniFile& ini, const std::string& s, const std::string& key, std::vector<THeldTrade>& out) {
  const auto count = VolumeOf(ini.Get(s, key, "0"));
  // If a numbered key is missing, its empty text splits into zero fields, and ParseHeld rejects
  // it.
  if (!count || static_cast<std::size_t>(*count) > MaxHeldRecords) return false;
  for (Volume i = 1; i <= *count; ++i) {
    const auto h = ParseHeld(ini.Get(s, key + std::to_string(i), ""));
    if (!h) return false;
    out.push_back(*h);
  }
  return true;
}

bool ReadHeld(const IniFile& ini, const std::string& s, THeldFirst& held) {
  const auto below = VolumeOf(ini.Get(s, "Sotto", ""));
  // FlagOf rejects anything but "0" or "1", so a hold without "Ripreso" fails the entry.
  const auto resumed = FlagOf(ini.Get(s, "Ripreso", ""));
  // An earlier version kept no day's volume under a hold: the day's first trade's.
  const auto dayBefore = VolumeOf(ini.Get(s, "VolumeSotto", "0"));
  if (!below || !resumed || !dayBefore || !ReadRefused(ini, s, "SaltiSotto", held.Before.Refused) ||
      !ReadRecords(ini, s, "Posto", held.Placed) || !ReadRecords(ini, s, "Tenuto", held.Records))
    return false;
  held.Before.Source = *below;
  held.Before.Resumed = *resumed;
  held.DayBefore = *dayBefore;
  // A hold must have a first trade, and placed plus held records together may not exceed
  // MaxHeldRecords. For example, 60 placed records and 5 held ones make 65 and are rejected.
  return !held.Records.empty() && held.Records.size() + held.Placed.size() <= MaxHeldRecords;
}

}  // namespace

std::string EntryText(const std::string& code, const TTradeStep& s) {
  TText out;
  out.Key("Codice", code);
  // The day is cast so that it is written through the integer overload.
  out.Key("Giorno", static_cast<Volume>(s.Day));
  out.Key("VolumeGiorno", s.DayVolume);
  out.Key("Volume", s.Level.Source);
  PutRefused(out, "Salti", s.Level.Refused);
  // The hold's keys, "Verifica" included, are written only while records are held. ReadEntry reads
  // a hold only when "Tenuto" is present.
  if (!s.Held.empty()) {
    out.Key("Sotto", s.Held.Before.Source);
    PutRefused(out, "SaltiSotto", s.Held.Before.Refused);
    out.Key("Ripreso", s.Held.Before.Resumed ? "1" : "0");
    out.Key("VolumeSotto", s.Held.DayBefore);
    PutRecords(out, "Posto", s.Held.Placed);
    PutRecords(out, "Tenuto", s.Held.Records);
    if (s.AwaitsStore) out.Key("Verifica", "1");
  }
  return out.Take();
}

// A CR or LF in the code would end the "Codice" line early and break the line-per-key format.
bool Writable(const std::string& code) { return !code.empty() && code.find_first_of("\r\n") == std::string::npos; }

std::optional<TReadEntry> ReadEntry(const IniFile& ini, const std::string& s, DateTime fileTime) {
  TReadEntry e;
  e.Code = ini.Get(s, "Codice", "");
  TTradeStep& k = e.Step;
  const auto source = VolumeOf(ini.Get(s, "Volume", ""));
  if (e.Code.empty() || !source || !ReadRefused(ini, s, "Salti", k.Level.Refused)) return std::nullopt;
  k.Level.Source = *source;
  if (ini.HasKey(s, "Tenuto") && !ReadHeld(ini, s, k.Held)) return std::nullopt;
  const auto check = FlagOf(ini.Get(s, "Verifica", "0"));
  if (!check) return std::nullopt;
  // A "Verifica" flag counts only together with held records.
  k.AwaitsStore = *check && !k.Held.empty();
  if (ini.HasKey(s, "Giorno")) {
    const auto day = TextToInt(ini.Get(s, "Giorno", ""));
    const auto volume = VolumeOf(ini.Get(s, "VolumeGiorno", "0"));
    if (!day || !IsMarketTime(static_cast<double>(*day)) || !volume) return std::nullopt;
    k.Day = *day;
    k.DayVolume = *volume;
    return e;
  }
  // An earlier version wrote no day: held records tell theirs, refusals the file's time.
  e.DayFrom = k.Held.empty() ? fileTime : k.Held.Records.front().Time;
  if (!IsMarketTime(e.DayFrom)) return std::nullopt;
  // Day takes the calendar day of DayFrom, so 45000.75 gives 45000. DayFrom is kept so that the
  // trading day can be reckoned from it later.
  k.Day = static_cast<std::int64_t>(std::floor(e.DayFrom));
  return e;
}

}  // namespace qv::stepfile
