#pragma once
// Windows-compatible INI files: case-insensitive sections and keys, order kept,
// no escaping, the first "=" splits key and value. A file is read and written once
// per operation.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

// What a read of a file takes at most, so that what it costs is bounded whatever the file
// holds. Parsed lines are counted (empty ones too), so a file of short lines costs no more
// than one of long ones.
struct TIniBounds {
  std::uintmax_t Bytes = 16u << 20;
  std::size_t Sections = SIZE_MAX;
  // The non-empty lines of one section; those before the first section count as one.
  std::size_t SectionLines = SIZE_MAX;
  // Every line of the file.
  std::size_t Lines = SIZE_MAX;
};

class IniFile {
 public:
  static constexpr std::uintmax_t MaxIniBytes = TIniBounds{}.Bytes;

  IniFile() = default;
  // Reads a whole file (LF or CRLF, optional UTF-8 BOM). A missing file gives an empty
  // IniFile and false.
  bool Load(const std::string& path);
  // As Load, but a file that exists and cannot be read throws std::runtime_error, so that
  // a read-modify-write never replaces an unreadable file with an empty one. So does one
  // that is no regular file or lies beyond a bound.
  bool LoadExisting(const std::string& path, const TIniBounds& bounds = {});
  // Parses INI text (what Load does after reading the file), in time linear in its size.
  // Text beyond a bound throws std::runtime_error as soon as the bound is passed, and
  // leaves the IniFile empty.
  void Parse(std::string_view text, const TIniBounds& bounds = {});
  // As Parse, but text beyond a bound is kept up to the last section read whole before it
  // (a section cut by a line bound is left out whole); returns why the rest was left, or
  // nullopt when all of it was read.
  std::optional<std::string> ParseUpTo(std::string_view text, const TIniBounds& bounds);
  // Why a read within bounds would not take Text() whole; nullopt when it would.
  std::optional<std::string> Beyond(const TIniBounds& bounds) const;
  // The whole text as Save writes it.
  std::string Text() const;
  // Writes the whole file (CRLF line ends), to a temporary name then renamed.
  // mode0600: for files that hold passwords.
  bool Save(const std::string& path, bool mode0600 = false) const;

  bool HasSection(const std::string& section) const;
  bool HasKey(const std::string& section, const std::string& key) const;
  std::optional<std::string> Get(const std::string& section, const std::string& key) const;
  std::string Get(const std::string& section, const std::string& key, const std::string& def) const;
  // Throws std::invalid_argument for text the file format cannot hold (a line break
  // anywhere, "=" in a key, "]" in a section, an empty key).
  void Set(const std::string& section, const std::string& key, const std::string& value);
  bool Remove(const std::string& section, const std::string& key);
  void RemoveSection(const std::string& section);
  // Removes every section whose name drop accepts, in one pass over the file.
  void RemoveSectionsIf(const std::function<bool(const std::string& section)>& drop);
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(const std::string& section) const;
  // key=value pairs of a section in file order.
  std::vector<std::pair<std::string, std::string>> Items(const std::string& section) const;
  // The section's lines as "key=value" in file order, with the lines that hold no "="
  // (but not the ";" comments) as they are.
  std::vector<std::string> SectionValues(const std::string& section) const;

 private:
  // raw: a comment or a line without "=", kept as it was so that a rewrite loses nothing.
  struct Item {
    std::string key;
    std::string value;
    bool raw = false;
  };
  // The place of each key's first key=value item, found without regard to case: a look-up
  // costs the same in a section of ten lines or of thousands. Open addressing over the
  // section's own items, no allocation per key; a section of a few lines is walked instead.
  class KeyIndex {
   public:
    static constexpr std::size_t npos = SIZE_MAX;
    // items.back(), just added, is indexed unless an earlier item has its key.
    void Add(const std::vector<Item>& items);
    // The place of key's first key=value item, or npos.
    std::size_t Find(const std::vector<Item>& items, std::string_view key) const;
    // Made again for items (after a parse or a removal).
    void Rebuild(const std::vector<Item>& items);

   private:
    static constexpr std::size_t WalkedItems = 8;
    void Insert(const std::vector<Item>& items, std::size_t at);
    std::vector<std::uint32_t> slots_;  // item place + 1, 0 free; empty: the items are walked
    std::size_t used_ = 0;
  };
  struct Section {
    std::string name;
    std::vector<Item> items;
    KeyIndex keys;
  };
  // Where a parse stands, and what it has counted against its bounds.
  struct ParseState;
  std::vector<std::string> head_;  // lines before the first section
  std::vector<Section> sections_;
  // Each section's place in sections_ by its name in upper case, as sections are found
  // without regard to case.
  std::unordered_map<std::string, std::size_t> index_;
  std::optional<std::string> parse(std::string_view text, const TIniBounds& bounds, bool cut);
  // Takes one line; returns why it passes a bound (nothing of it taken), or nullopt.
  std::optional<std::string> ParseLine(std::string_view line, ParseState& state, const TIniBounds& bounds);
  Section& add(std::string name);
  void clear();
  Section* find(const std::string& section);
  const Section* find(const std::string& section) const;
};

// The program's INI helpers: a Boolean result and a trace line on failure that names
// file, section and key, never the value.
bool ReadIniString(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& def, std::string& value);
// mode0600: the file gets owner-only rights (it holds a password), also when it existed
// with wider ones; without it an existing file keeps its rights.
bool WriteIniString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value, bool mode0600 = false);
std::optional<std::vector<std::string>> ReadIniSection(const std::string& file, const std::string& section);
bool DeleteIniKey(const std::string& file, const std::string& section, const std::string& key);
// Held by the helpers above while they read and write a file; code that changes a file in
// several steps through IniFile takes it too.
std::recursive_mutex& IniFilesMutex();

}  // namespace qv
