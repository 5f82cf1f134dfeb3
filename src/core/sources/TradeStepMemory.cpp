#include "sources/TradeStepMemory.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "IntakeBounds.h"
#include "app/Globals.h"
#include "dispatch/TSubscribeItems.h"
#include "util/CheckedFile.h"
#include "util/Ini.h"
#include "util/SafeNames.h"
#include "util/Trace.h"

namespace qv {

// Named apart: the sources of the library are compiled together in batches.
namespace stepmemory {
namespace {

// What the step holds for one instrument.
struct TKept {
  Volume Source = 0;
  TRefusedRises Refused;
  THeldFirst Held;
};

struct TMemory {
  bool loaded = false;  // the file was read since the start
  bool dirty = false;
  std::map<std::string, TKept> kept;  // instruments without a live slot, by code
};

TMemory& Memory() {
  static TMemory memory;
  return memory;
}

// A file a user can edit holds at most this: more instruments than any master, more records
// than a hold keeps.
constexpr std::size_t MaxKept = 10000;
constexpr std::size_t MaxHeldRecords = 256;

std::filesystem::path FilePath() { return std::filesystem::path(AppPath) / "QVSettings" / "QVTradeStep.ini"; }

bool Holds(const TBlockRT& rt) { return rt.Refused.Held > 0 || !rt.Unjudged.empty(); }

// ---- writing

std::string Number(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string Rises(const TRefusedRises& r) {
  std::string out;
  for (const Volume v : r.Rises) out += (out.empty() ? "" : ",") + std::to_string(v);
  return out;
}

std::string HeldText(const THeldTrade& h) {
  std::string out;
  for (const double v : {h.Time, h.Last, h.Open, h.High, h.Low}) out += Number(v) + ";";
  for (const Volume v : {h.LastSize, h.Cum, h.Day}) out += std::to_string(v) + ";";
  out += std::to_string(h.SourceInBand ? 1 : 0) + ";" + std::to_string(h.Tipo) + ";" + std::to_string(h.Print ? 1 : 0);
  return out;
}

// The file's text, written as its reader reads it (IniFile) without building one: a hold of
// a thousand prints is written in one pass.
class TText {
 public:
  void Section(std::size_t n) { text_ += "[Strumento" + std::to_string(n) + "]\r\n"; }
  void Key(const char* key, const std::string& value) {
    text_ += key;
    text_ += '=';
    text_ += value;
    text_ += "\r\n";
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

void PutRefused(TText& out, const char* key, const TRefusedRises& r) {
  out.Key(key, Rises(r));
  out.Key((std::string(key) + "Esclusi").c_str(), std::to_string(r.Held - r.Listed()));
}

void PutRecords(TText& out, const char* key, const std::vector<THeldTrade>& v) {
  out.Key(key, std::to_string(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) out.Key((key + std::to_string(i + 1)).c_str(), HeldText(v[i]));
}

// A code the file cannot hold on one line is not kept (no master has one).
bool Writable(const std::string& code) { return !code.empty() && code.find_first_of("\r\n") == std::string::npos; }

void Put(TText& out, std::size_t n, const std::string& code, Volume source, const TRefusedRises& refused,
         const THeldFirst& held) {
  out.Section(n);
  out.Key("Codice", code);
  out.Key("Volume", std::to_string(source));
  PutRefused(out, "Salti", refused);
  if (held.empty()) return;
  out.Key("Sotto", std::to_string(held.Below));
  PutRefused(out, "SaltiSotto", held.RefusedBelow);
  out.Key("Ripreso", held.Resumed ? "1" : "0");
  PutRecords(out, "Posto", held.Placed);
  PutRecords(out, "Tenuto", held.Records);
}

TKept KeptOf(const TBlockRT& rt) { return {rt.SourceVolume, rt.Refused, rt.Unjudged}; }

// ---- reading: a file a user can edit, every value checked

std::optional<Volume> VolumeOf(std::string_view text) {
  Volume v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !IsMarketVolume(v)) return std::nullopt;
  return v;
}

std::optional<double> DoubleOf(std::string_view text) {
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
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
  if (parts.size() > TRefusedRises::Depth) return false;
  for (const std::string_view p : parts) {
    const auto v = VolumeOf(p);
    if (!v || *v <= 0) return false;
    out.Refuse(*v);
  }
  const auto left = VolumeOf(ini.Get(s, key + "Esclusi", "0"));
  if (!left) return false;
  out.LeaveOut(*left);
  return true;
}

std::optional<THeldTrade> HeldOf(std::string_view text) {
  const auto f = Split(text, ';');
  if (f.size() != 11) return std::nullopt;
  THeldTrade h;
  double* prices[] = {&h.Time, &h.Last, &h.Open, &h.High, &h.Low};
  for (std::size_t i = 0; i < 5; ++i) {
    const auto v = DoubleOf(f[i]);
    if (!v) return std::nullopt;
    *prices[i] = *v;
  }
  if (!IsMarketTime(h.Time) || !IsMarketPrice(h.Last) || !IsMarketPrice(h.Open) || !IsMarketPrice(h.High) ||
      !IsMarketPrice(h.Low))
    return std::nullopt;
  Volume* volumes[] = {&h.LastSize, &h.Cum, &h.Day};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto v = VolumeOf(f[5 + i]);
    if (!v) return std::nullopt;
    *volumes[i] = *v;
  }
  if ((f[8] != "0" && f[8] != "1") || (f[9] != "0" && f[9] != "1") || (f[10] != "0" && f[10] != "1"))
    return std::nullopt;
  h.SourceInBand = f[8] == "1";
  h.Tipo = f[9] == "1" ? 1 : 0;
  h.Print = f[10] == "1";
  return h;
}

bool ReadRecords(const IniFile& ini, const std::string& s, const std::string& key, std::vector<THeldTrade>& out) {
  const auto count = VolumeOf(ini.Get(s, key, "0"));
  if (!count || static_cast<std::size_t>(*count) > MaxHeldRecords) return false;
  for (Volume i = 1; i <= *count; ++i) {
    const auto h = HeldOf(ini.Get(s, key + std::to_string(i), ""));
    if (!h) return false;
    out.push_back(*h);
  }
  return true;
}

bool ReadKept(const IniFile& ini, const std::string& s, std::string& code, TKept& k) {
  code = ini.Get(s, "Codice", "");
  const auto source = VolumeOf(ini.Get(s, "Volume", ""));
  if (code.empty() || !source || !ReadRefused(ini, s, "Salti", k.Refused)) return false;
  k.Source = *source;
  if (!ini.HasKey(s, "Tenuto")) return true;
  const auto below = VolumeOf(ini.Get(s, "Sotto", ""));
  const std::string resumed = ini.Get(s, "Ripreso", "");
  if (!below || (resumed != "0" && resumed != "1") || !ReadRefused(ini, s, "SaltiSotto", k.Held.RefusedBelow) ||
      !ReadRecords(ini, s, "Posto", k.Held.Placed) || !ReadRecords(ini, s, "Tenuto", k.Held.Records))
    return false;
  k.Held.Below = *below;
  k.Held.Resumed = resumed == "1";
  return !k.Held.Records.empty();
}

void Load(TMemory& m) {
  m.loaded = true;
  if (AppPath.empty()) return;
  const std::filesystem::path path = FilePath();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  IniFile ini;
  try {
    ini.LoadExisting(path.string());
  } catch (const std::exception& e) {
    TraceFileOnce("TradeStepMemory.Load", path, std::string("file non letto: ") + e.what());
    return;
  }
  std::size_t bad = 0;
  for (const std::string& s : ini.Sections()) {
    if (m.kept.size() >= MaxKept) break;
    std::string code;
    TKept k;
    if (ReadKept(ini, s, code, k))
      m.kept[code] = std::move(k);
    else
      ++bad;
  }
  if (bad > 0) TraceFileOnce("TradeStepMemory.Load", path, std::to_string(bad) + " strumenti scartati");
}

void Write(TMemory& m) {
  m.dirty = false;
  if (AppPath.empty()) return;
  TText ini;
  std::size_t n = 0;
  std::map<std::string, bool> live;
  for (const TBlockRT& rt : RTItems.BlockRT) {
    if (!Writable(rt.CodDB)) continue;
    live[rt.CodDB] = true;
    if (Holds(rt)) Put(ini, ++n, rt.CodDB, rt.SourceVolume, rt.Refused, rt.Unjudged);
  }
  for (const auto& [code, k] : m.kept)
    if (!live.count(code) && Writable(code)) Put(ini, ++n, code, k.Source, k.Refused, k.Held);
  const std::filesystem::path path = FilePath();
  std::error_code ec;
  if (n == 0 && !std::filesystem::exists(path, ec)) return;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (!WriteFileAtomicUnsynced(path, ini.Text())) TraceFileOnce("TradeStepMemory.Write", path, "file non scritto");
}

}  // namespace
}  // namespace stepmemory

void RememberTradeStep(const TBlockRT& rt) {
  if (rt.CodDB.empty()) return;
  stepmemory::TMemory& m = stepmemory::Memory();
  if (!m.loaded) stepmemory::Load(m);
  if (stepmemory::Holds(rt))
    m.kept[rt.CodDB] = stepmemory::KeptOf(rt);
  else if (m.kept.erase(rt.CodDB) == 0)
    return;
  m.dirty = true;
}

bool RestoreTradeStep(TBlockRT& rt) {
  stepmemory::TMemory& m = stepmemory::Memory();
  if (!m.loaded) stepmemory::Load(m);
  const auto it = m.kept.find(rt.CodDB);
  if (it == m.kept.end()) return false;
  rt.SourceVolume = it->second.Source;
  rt.Refused = std::move(it->second.Refused);
  rt.Unjudged = std::move(it->second.Held);
  rt.Unjudged.Restored = !rt.Unjudged.empty();
  rt.CumVolume = 0;
  rt.Resumed = 1;
  m.kept.erase(it);
  return true;
}

void TradeStepChanged(bool structural) {
  stepmemory::TMemory& m = stepmemory::Memory();
  m.dirty = true;
  if (structural) stepmemory::Write(m);
}

void FlushTradeStepMemory() {
  stepmemory::TMemory& m = stepmemory::Memory();
  if (m.dirty) stepmemory::Write(m);
}

void ResetTradeStepMemory() { stepmemory::Memory() = stepmemory::TMemory(); }

std::size_t TradeStepKept() { return stepmemory::Memory().kept.size(); }

}  // namespace qv
