#include "util/Ini.h"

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

void IniFile::Parse(std::string_view text) {
  head_.clear();
  sections_.clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Section* current = nullptr;
  while (!text.empty()) {
    size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string t = Trim(line);
    if (t.empty()) continue;
    if (t.front() == '[' && t.find(']') != std::string::npos) {
      const std::string name = Trim(std::string_view(t).substr(1, t.find(']') - 1));
      current = find(name);  // a repeated section continues the first one
      if (!current) {
        sections_.push_back(Section{name, {}});
        current = &sections_.back();
      }
      continue;
    }
    if (!current) {
      head_.push_back(std::string(line));
      continue;
    }
    const size_t eq = t.find('=');
    if (t.front() == ';' || eq == std::string::npos) {
      current->items.push_back(Item{t, {}, true});
    } else {
      current->items.push_back(Item{Trim(std::string_view(t).substr(0, eq)), Trim(std::string_view(t).substr(eq + 1)), false});
    }
  }
}

bool IniFile::LoadExisting(const std::string& path) {
  head_.clear();
  sections_.clear();
  const TCheckedText text = ReadCheckedFile(path, MaxIniBytes);
  if (text.Check == TFileCheck::Missing) return false;
  if (!text) throw std::runtime_error(path + ": " + text.Problem);
  Parse(text.Text);
  return true;
}

bool IniFile::Load(const std::string& path) {
  try {
    return LoadExisting(path);
  } catch (const std::exception&) {
    head_.clear();
    sections_.clear();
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

IniFile::Section* IniFile::find(const std::string& section) {
  for (auto& s : sections_) {
    if (SameText(s.name, section)) return &s;
  }
  return nullptr;
}

const IniFile::Section* IniFile::find(const std::string& section) const {
  for (const auto& s : sections_) {
    if (SameText(s.name, section)) return &s;
  }
  return nullptr;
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
  if (!s) {
    sections_.push_back(Section{sec, {}});
    s = &sections_.back();
  }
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
  std::erase_if(sections_, [&](const Section& s) { return SameText(s.name, section); });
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
