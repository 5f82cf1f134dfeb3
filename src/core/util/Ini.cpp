#include "util/Ini.h"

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

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

}  // namespace

void IniFile::Parse(std::string_view text, std::size_t maxSections) {
  clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Section* current = nullptr;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    ParseLine(line, current, maxSections);
  }
}

void IniFile::ParseLine(std::string_view line, Section*& current, std::size_t maxSections) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::string_view t = TrimView(line);
  if (t.empty()) return;
  if (t.front() == '[' && t.find(']') != std::string_view::npos) {
    std::string name(TrimView(t.substr(1, t.find(']') - 1)));
    current = find(name);  // a repeated section continues the first one
    if (!current) {
      if (sections_.size() >= maxSections) {
        clear();
        throw std::runtime_error("più di " + std::to_string(maxSections) + " sezioni, non letto");
      }
      current = &add(std::move(name));
    }
    return;
  }
  if (!current) {
    head_.emplace_back(line);
    return;
  }
  const size_t eq = t.find('=');
  if (t.front() == ';' || eq == std::string_view::npos) {
    current->items.push_back(Item{std::string(t), {}, true});
  } else {
    current->items.push_back(
        Item{std::string(TrimView(t.substr(0, eq))), std::string(TrimView(t.substr(eq + 1))), false});
  }
}

bool IniFile::LoadExisting(const std::string& path, std::size_t maxSections) {
  clear();
  // Read as it is parsed: a file refused for its sections is read no further.
  try {
    Section* current = nullptr;
    bool start = true;
    std::string problem;
    const TFileCheck check = ForEachCheckedLine(
        path, MaxIniBytes, MaxIniBytes, nullptr,
        [&](std::size_t, std::string_view line, bool) {
          if (start && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
          start = false;
          ParseLine(line, current, maxSections);
          return true;
        },
        &problem, nullptr, /*crBreaks=*/false);
    if (check == TFileCheck::Missing) return false;
    if (check != TFileCheck::Ok) throw std::runtime_error(problem);
  } catch (const std::exception& e) {
    clear();
    throw std::runtime_error(path + ": " + e.what());
  }
  return true;
}

bool IniFile::Load(const std::string& path) {
  try {
    return LoadExisting(path);
  } catch (const std::exception&) {
    clear();
    return false;
  }
}

std::string IniFile::Text() const {
  std::string out;
  for (const auto& line : head_) out += line + "\r\n";
  for (size_t i = 0; i < sections_.size(); ++i) {
    if (i > 0 || !head_.empty()) out += "\r\n";
    out += "[" + sections_[i].name + "]\r\n";
    for (const auto& item : sections_[i].items) {
      out += item.raw ? item.key : item.key + "=" + item.value;
      out += "\r\n";
    }
  }
  return out;
}

bool IniFile::Save(const std::string& path, bool mode0600) const {
  return WriteFileAtomic(path, Text(), mode0600);
}

IniFile::Section& IniFile::add(std::string name) {
  index_.emplace(ToUpper(name), sections_.size());
  return sections_.emplace_back(Section{std::move(name), {}});
}

void IniFile::clear() {
  head_.clear();
  sections_.clear();
  index_.clear();
}

IniFile::Section* IniFile::find(const std::string& section) {
  const auto it = index_.find(ToUpper(section));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

const IniFile::Section* IniFile::find(const std::string& section) const {
  const auto it = index_.find(ToUpper(section));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

bool IniFile::HasSection(const std::string& section) const { return find(section) != nullptr; }

bool IniFile::HasKey(const std::string& section, const std::string& key) const { return Get(section, key).has_value(); }

std::optional<std::string> IniFile::Get(const std::string& section, const std::string& key) const {
  if (const Section* s = find(section)) {
    for (const auto& item : s->items) {
      if (!item.raw && SameText(item.key, key)) return item.value;
    }
  }
  return std::nullopt;
}

std::string IniFile::Get(const std::string& section, const std::string& key, const std::string& def) const {
  return Get(section, key).value_or(def);
}

void IniFile::Set(const std::string& section, const std::string& key, const std::string& value) {
  const std::string k = Trim(key);
  const std::string sec = Trim(section);
  if (k.empty() || k.find('=') != std::string::npos || k.front() == ';' || k.front() == '[' || HasLineBreak(k))
    throw std::invalid_argument("chiave INI non valida");
  if (sec.find(']') != std::string::npos || HasLineBreak(sec)) throw std::invalid_argument("sezione INI non valida");
  if (HasLineBreak(value)) throw std::invalid_argument("valore INI con a capo");
  Section* s = find(sec);
  if (!s) s = &add(sec);
  for (auto& item : s->items) {
    if (!item.raw && SameText(item.key, k)) {
      item.value = Trim(value);
      return;
    }
  }
  s->items.push_back(Item{k, Trim(value), false});
}

bool IniFile::Remove(const std::string& section, const std::string& key) {
  Section* s = find(section);
  if (!s) return false;
  const auto before = s->items.size();
  std::erase_if(s->items, [&](const Item& item) { return !item.raw && SameText(item.key, key); });
  return s->items.size() != before;
}

void IniFile::RemoveSection(const std::string& section) {
  const auto it = index_.find(ToUpper(section));
  if (it == index_.end()) return;
  const std::size_t at = it->second;
  index_.erase(it);
  sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(at));
  for (auto& [name, place] : index_)
    if (place > at) --place;
}

void IniFile::RemoveSectionsIf(const std::function<bool(const std::string& section)>& drop) {
  std::erase_if(sections_, [&](const Section& s) { return drop(s.name); });
  index_.clear();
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
    ini.LoadExisting(file);
    value = ini.Get(section, key, def);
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
    if (!ini.LoadExisting(file)) return true;
    if (!ini.Remove(section, key)) return true;
    if (!ini.Save(file)) throw std::runtime_error("scrittura fallita");
    return true;
  } catch (const std::exception&) {
    WriteTrace("Errore lettura file INI: " + file + "[Delete section Key]");
    return false;
  }
}

std::recursive_mutex& IniFilesMutex() { return gIniMutex; }

}  // namespace qv
