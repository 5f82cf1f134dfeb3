/*
 * Holds an INI file in memory as the lines before the first section plus sections of items, reads
 * it under byte, line and section bounds, and writes it back with CR LF. Sections are found
 * through index_, keyed by the upper-cased name and holding positions in sections_, so every
 * change to sections_ must renumber it. Keys are matched case-insensitively, by a walk in small
 * sections and through the open-addressing table of KeyIndex in larger ones. Comments and lines
 * without '=' are kept as raw items, so a rewrite keeps them. The free functions load, change and
 * save a whole file under one process-wide recursive mutex.
 */
#include "util/Ini.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "util/CheckedFile.h"
#include "util/SafeNames.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

// One read-modify-write at a time inside the program, so that two writers of one file
// cannot lose each other's keys.
std::recursive_mutex gIniMutex;

// Set refuses any text that would become two lines when written back.
bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

}  // namespace

namespace {

std::string Counted(std::size_t n, const char* what) { return "più di " + std::to_string(n) + " " + what; }

std::string TooBig(std::uintmax_t size, std::uintmax_t limit) {
  return "testo troppo grande (" + std::to_string(size) + " byte, limite " + std::to_string(limit) + " byte)";
}

std::string SectionLinesCause(std::size_t limit, const std::string* section) {
  // A null section means the lines before the first section.
  return Counted(limit, "righe") + (section ? " nella sezione [" + *section + "]" : " prima della prima sezione");
}

// Folded as SameText folds, so that keys it finds equal hash alike.
std::size_t KeyHash(std::string_view key) {
  TFnv1a h;
  // Each byte is lower-cased first, so "Key" and "KEY" land in the same slot.
  for (const unsigned char c : key) h.Add(static_cast<unsigned char>(std::tolower(c)));
  return static_cast<std::size_t>(h.Value);
}

// The lines of text before its next line that starts with "[": about what a section
// about to be read holds.
std::size_t LinesBeforeSection(std::string_view text) {
  // With no "\n[" the whole text counts: "a=1\nb=2\n[x]" gives 2 lines, an empty text 1.
  const std::string_view body = text.substr(0, text.find("\n["));
  std::size_t lines = 1;
  for (const char *p = body.data(), *end = p + body.size();
       (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr; ++p)
    ++lines;
  return lines;
}

}  // namespace

// ---- the key index of a section ----

void IniFile::KeyIndex::Add(const std::vector<Item>& items) {
  // At most half the slots in use: a search always meets a free one soon.
  if ((used_ + 1) * 2 > slots_.size())
    Rebuild(items);
  else
    Insert(items, items.size() - 1);
}

std::size_t IniFile::KeyIndex::Find(const std::vector<Item>& items, std::string_view key) const {
  // No table: a plain walk that skips raw items and takes the first match.
  if (slots_.empty()) {
    for (std::size_t at = 0; at < items.size(); ++at)
      if (!items[at].raw && SameText(items[at].key, key)) return at;
    return npos;
  }
  // The slot count is a power of two (see Rebuild), so the mask wraps the probe.
  const std::size_t mask = slots_.size() - 1;
  // Slots hold the item's position plus one, so 0 marks a free slot and ends the search.
  for (std::size_t i = KeyHash(key) & mask; slots_[i] != 0; i = (i + 1) & mask)
    if (SameText(items[slots_[i] - 1].key, key)) return slots_[i] - 1;
  return npos;
}

void IniFile::KeyIndex::Rebuild(const std::vector<Item>& items) {
  slots_.clear();
  used_ = 0;
  // A section of at most WalkedItems items keeps no table; Add then rebuilds on every call until
  // the section outgrows that.
  if (items.size() <= WalkedItems) return;
  std::size_t size = 16;
  while (size < 2 * items.size() + 2) size *= 2;
  slots_.assign(size, 0);
  for (std::size_t at = 0; at < items.size(); ++at)
    if (!items[at].raw) Insert(items, at);
}

void IniFile::KeyIndex::Insert(const std::vector<Item>& items, std::size_t at) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = KeyHash(items[at].key) & mask;
  for (; slots_[i] != 0; i = (i + 1) & mask)
    if (SameText(items[slots_[i] - 1].key, items[at].key)) return;  // the first item of a key is the one read
  slots_[i] = static_cast<std::uint32_t>(at + 1);
  ++used_;
}

// ---- parsing ----

struct IniFile::ParseState {
  // Null while the lines before the first section are read.
  Section* current = nullptr;
  std::string_view rest;      // the text after the line being read
  std::size_t reserved = 0;   // items made room for, at most bounds.Lines
  std::size_t lines = 0;
  // True when the bound fell on a header, so the section read so far is complete.
  bool sectionWhole = false;  // the bound was passed by a section's first line
};

void IniFile::Parse(std::string_view text, const TIniBounds& bounds) {
  // Any bound passed leaves the object empty and throws; nothing is kept in part.
  if (const auto cause = parse(text, bounds, false)) {
    clear();
    throw std::runtime_error(*cause + ", non letto");
  }
}

// Keeps what was read before the bound and returns the cause, if any.
std::optional<std::string> IniFile::ParseUpTo(std::string_view text, const TIniBounds& bounds) {
  return parse(text, bounds, true);
}

std::optional<std::string> IniFile::parse(std::string_view text, const TIniBounds& bounds, bool cut) {
  clear();
  std::optional<std::string> problem;
  if (text.size() > bounds.Bytes) {
    problem = TooBig(text.size(), bounds.Bytes);
    if (!cut) return problem;
    // The text is cut and still parsed; the part of a line left at the cut falls in a section that
    // is dropped below.
    text = text.substr(0, static_cast<std::size_t>(bounds.Bytes));
  }
  // A UTF-8 byte order mark is skipped.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  ParseState state;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    state.rest = text;
    if (auto passed = ParseLine(line, state, bounds)) {
      // A size problem found first is the one reported.
      if (!problem) problem = std::move(passed);
      break;
    }
  }
  // A section not read to its end is left out whole: a rewrite keeps no part of it.
  if (problem && cut && !state.sectionWhole) {
    if (state.current)
      RemoveSection(state.current->name);
    else
      head_.clear();
  }
  // Indexed once read: no hashing line by line while reading.
  if (!problem || cut)
    for (Section& s : sections_) s.keys.Rebuild(s.items);
  return problem;
}

std::optional<std::string> IniFile::ParseLine(std::string_view line, ParseState& state, const TIniBounds& bounds) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::string_view t = TrimView(line);
  // A header needs '[' first and a ']' somewhere; "[abc" without ']' is read as an item.
  const bool header = !t.empty() && t.front() == '[' && t.find(']') != std::string_view::npos;
  // Blank lines count too; the line past the bound is not read.
  if (++state.lines > bounds.Lines) {
    state.sectionWhole = header;
    return Counted(bounds.Lines, "righe");
  }
  if (t.empty()) return std::nullopt;
  if (header) {
    std::string name(TrimView(t.substr(1, t.find(']') - 1)));
    // A repeated section continues the first one.
    state.current = find(name);  // a repeated section continues the first one
    if (!state.current) {
      if (sections_.size() >= bounds.Sections) {
        state.sectionWhole = true;
        return Counted(bounds.Sections, "sezioni");
      }
      state.current = &add(std::move(name));
      // Room for its lines at once (growing item by item moved each item twice on average),
      // where the bounds hold what that can take: empty lines take none.
      if (bounds.Lines != SIZE_MAX) {
        const std::size_t room =
            std::min({LinesBeforeSection(state.rest), bounds.SectionLines, bounds.Lines - state.reserved});
        state.current->items.reserve(room);
        state.reserved += room;
      }
    }
    return std::nullopt;
  }
  Section* s = state.current;
  // The per-section bound holds for the head lines as well.
  if ((s ? s->items.size() : head_.size()) >= bounds.SectionLines)
    return SectionLinesCause(bounds.SectionLines, s ? &s->name : nullptr);
  if (!s) {
    // Head lines are stored untrimmed (only a final CR is removed); items below are trimmed.
    head_.emplace_back(line);
    return std::nullopt;
  }
  const size_t eq = t.find('=');
  Item& item = s->items.emplace_back();
  // Comments and lines without '=' are kept whole in key, with no value.
  if (t.front() == ';' || eq == std::string_view::npos) {
    item.key = t;
    item.raw = true;
  } else {
    // Split at the first '=': "a = b = c" gives key "a" and value "b = c".
    item.key = TrimView(t.substr(0, eq));
    item.value = TrimView(t.substr(eq + 1));
  }
  return std::nullopt;
}

// Measures what Text() would write and checks it against the bounds without building the text.
std::optional<std::string> IniFile::Beyond(const TIniBounds& bounds) const {
  if (sections_.size() > bounds.Sections) return Counted(bounds.Sections, "sezioni");
  if (head_.size() > bounds.SectionLines) return SectionLinesCause(bounds.SectionLines, nullptr);
  // Counted as Text() writes them: a blank line before each section but a first one at
  // the top, CR LF after every line.
  const std::size_t blanks = sections_.size() - (head_.empty() && !sections_.empty() ? 1 : 0);
  std::uintmax_t lines = head_.size() + blanks;
  std::uintmax_t bytes = 2 * blanks;
  for (const std::string& line : head_) bytes += line.size() + 2;
  for (const Section& s : sections_) {
    if (s.items.size() > bounds.SectionLines) return SectionLinesCause(bounds.SectionLines, &s.name);
    lines += 1 + s.items.size();
    // "[" name "]" CR LF is the name plus 4 bytes.
    bytes += s.name.size() + 4;
    for (const Item& item : s.items) bytes += item.key.size() + (item.raw ? 0 : 1 + item.value.size()) + 2;
  }
  if (lines > bounds.Lines) return Counted(bounds.Lines, "righe");
  if (bytes > bounds.Bytes) return TooBig(bytes, bounds.Bytes);
  return std::nullopt;
}

bool IniFile::LoadExisting(const std::string& path, const TIniBounds& bounds) {
  clear();
  // A file over bounds.Bytes comes back TooBig and is refused below.
  const TCheckedText text = ReadCheckedFile(path, bounds.Bytes);
  // A missing file leaves the object empty and returns false without throwing.
  if (text.Check == TFileCheck::Missing) return false;
  try {
    if (!text) throw std::runtime_error(text.Problem);
    Parse(text.Text, bounds);
  } catch (const std::exception& e) {
    clear();
    // The path is put before the cause.
    throw std::runtime_error(path + ": " + e.what());
  }
  return true;
}

bool IniFile::Load(const std::string& path) {
  try {
    // Every failure becomes false with an empty object.
    return LoadExisting(path);
  } catch (const std::exception&) {
    clear();
    return false;
  }
}

std::string IniFile::Text() const {
  std::string out;
  for (const auto& line : head_) {
    out += line;
    out += "\r\n";
  }
  for (size_t i = 0; i < sections_.size(); ++i) {
    // A blank line goes before each section except a first one at the top of the file.
    if (i > 0 || !head_.empty()) out += "\r\n";
    out += '[';
    out += sections_[i].name;
    out += "]\r\n";
    for (const auto& item : sections_[i].items) {
      out += item.key;
      if (!item.raw) {
        out += '=';
        out += item.value;
      }
      out += "\r\n";
    }
  }
  return out;
}

bool IniFile::Save(const std::string& path, bool mode0600) const {
  return WriteFileAtomic(path, Text(), mode0600);
}

IniFile::Section& IniFile::add(std::string name) {
  // The new section's position is its index before emplace_back; add does not look for an existing
  // name, so callers use find first.
  index_.emplace(ToUpper(name), sections_.size());
  return sections_.emplace_back(Section{std::move(name), {}, {}});
}

void IniFile::clear() {
  head_.clear();
  sections_.clear();
  index_.clear();
}

IniFile::Section* IniFile::find(const std::string& section) {
  const auto it = index_.find(ToUpper(section));
  // The pointer points into sections_, so it stays valid only until sections_ next changes.
  return it == index_.end() ? nullptr : &sections_[it->second];
}

const IniFile::Section* IniFile::find(const std::string& section) const {
  const auto it = index_.find(ToUpper(section));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

bool IniFile::HasSection(const std::string& section) const { return find(section) != nullptr; }

bool IniFile::HasKey(const std::string& section, const std::string& key) const { return Get(section, key).has_value(); }

std::optional<std::string> IniFile::Get(const std::string& section, const std::string& key) const {
  if (const Section* s = find(section))
    if (const std::size_t at = s->keys.Find(s->items, key); at != KeyIndex::npos) return s->items[at].value;
  return std::nullopt;
}

std::string IniFile::Get(const std::string& section, const std::string& key, const std::string& def) const {
  return Get(section, key).value_or(def);
}

void IniFile::Set(const std::string& section, const std::string& key, const std::string& value) {
  const std::string k = Trim(key);
  const std::string sec = Trim(section);
  // The key must read back as the same key: '=' would split it, ';' makes a comment, '[' a header,
  // a line break a new line.
  if (k.empty() || k.find('=') != std::string::npos || k.front() == ';' || k.front() == '[' || HasLineBreak(k))
    throw std::invalid_argument("chiave INI non valida");
  // A ']' would end the header early.
  if (sec.find(']') != std::string::npos || HasLineBreak(sec)) throw std::invalid_argument("sezione INI non valida");
  if (HasLineBreak(value)) throw std::invalid_argument("valore INI con a capo");
  Section* s = find(sec);
  if (!s) s = &add(sec);
  // An existing key keeps its place; only its value changes.
  if (const std::size_t at = s->keys.Find(s->items, k); at != KeyIndex::npos) {
    s->items[at].value = Trim(value);
    return;
  }
  s->items.push_back(Item{k, Trim(value), false});
  // Add indexes the last item, so it must come after push_back.
  s->keys.Add(s->items);
}

bool IniFile::Remove(const std::string& section, const std::string& key) {
  Section* s = find(section);
  if (!s) return false;
  const auto before = s->items.size();
  // Every item with the key goes, duplicates too; raw lines stay.
  std::erase_if(s->items, [&](const Item& item) { return !item.raw && SameText(item.key, key); });
  if (s->items.size() == before) return false;
  // Positions after the removed items shifted, so the table is rebuilt.
  s->keys.Rebuild(s->items);
  return true;
}

void IniFile::RemoveSection(const std::string& section) {
  const auto it = index_.find(ToUpper(section));
  if (it == index_.end()) return;
  const std::size_t at = it->second;
  index_.erase(it);
  sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(at));
  // Sections after the erased one moved down by one.
  for (auto& [name, place] : index_)
    if (place > at) --place;
}

void IniFile::RemoveSectionsIf(const std::function<bool(const std::string& section)>& drop) {
  std::erase_if(sections_, [&](const Section& s) { return drop(s.name); });
  index_.clear();
  // Positions shift everywhere, so the index is rebuilt whole.
  for (std::size_t i = 0; i < sections_.size(); ++i) index_.emplace(ToUpper(sections_[i].name), i);
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> names;
  for (const auto& s : sections_) names.push_back(s.name);
  return names;
}

std::vector<std::string> IniFile::Keys(const std::string& section) const {
  std::vector<std::string> keys;
  if (const Section* s = find(section)) {
    for (const auto& item : s->items) {
      if (!item.raw) keys.push_back(item.key);
    }
  }
  return keys;
}

std::vector<std::pair<std::string, std::string>> IniFile::Items(const std::string& section) const {
  std::vector<std::pair<std::string, std::string>> items;
  if (const Section* s = find(section)) {
    for (const auto& item : s->items) {
      if (!item.raw) items.emplace_back(item.key, item.value);
    }
  }
  return items;
}

std::vector<std::string> IniFile::SectionValues(const std::string& section) const {
  std::vector<std::string> lines;
  if (const Section* s = find(section)) {
    for (const auto& item : s->items) {
      if (!item.raw) {
        lines.push_back(item.key + "=" + item.value);
      } else if (item.key.front() != ';') {
        lines.push_back(item.key);
      }
    }
  }
  return lines;
}

// The value is never traced: it may be a password.
bool ReadIniString(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& def, std::string& value) {
  try {
    std::lock_guard lock(gIniMutex);
    IniFile ini;
    // A missing file loads empty, so def is returned.
    ini.LoadExisting(file);
    value = ini.Get(section, key, def);
    // True only for a non-empty value: a key set to an empty value with an empty def gives false.
    return !value.empty();
  } catch (const std::exception&) {
    WriteTrace("Errore lettura file INI: " + file + " [" + section + "] " + key);
    value = def;
    return false;
  }
}

bool WriteIniString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value, bool mode0600) {
  try {
    std::lock_guard lock(gIniMutex);
    IniFile ini;
    // A missing file is written as new with only this key; the read, change and write happen under
    // one lock.
    ini.LoadExisting(file);
    ini.Set(section, key, value);
    if (!ini.Save(file, mode0600)) throw std::runtime_error("scrittura fallita");
    return true;
  } catch (const std::exception&) {
    WriteTrace("Errore scrittura file INI: " + file + " [" + section + "] " + key);
    return false;
  }
}

std::optional<std::vector<std::string>> ReadIniSection(const std::string& file, const std::string& section) {
  try {
    std::lock_guard lock(gIniMutex);
    IniFile ini;
    ini.LoadExisting(file);
    return ini.Keys(section);
  } catch (const std::exception&) {
    WriteTrace("Errore lettura file INI: " + file + "[get section Key]");
    return std::nullopt;
  }
}

bool DeleteIniKey(const std::string& file, const std::string& section, const std::string& key) {
  try {
    std::lock_guard lock(gIniMutex);
    IniFile ini;
    // A missing file or key counts as done, with nothing written.
    if (!ini.LoadExisting(file)) return true;
    if (!ini.Remove(section, key)) return true;
    if (!ini.Save(file)) throw std::runtime_error("scrittura fallita");
    return true;
  } catch (const std::exception&) {
    WriteTrace("Errore lettura file INI: " + file + "[Delete section Key]");
    return false;
  }
}

// Lets other code hold the lock across several of these calls; being recursive, a thread that
// holds it can still call them.
std::recursive_mutex& IniFilesMutex() { return gIniMutex; }

}  // namespace qv
