#pragma once
// The program's state that tests change (globals, installed hooks, shared trace limits)
// is saved before each test suite and each test and put back after it, so that no test
// depends on what ran before it. A test program registers what it keeps with KeepState
// from a static initializer; the tests' main installs the keeper.
//
// Each kept piece has a name (the global's, the setter's, or the state a Reset<State>()
// starts afresh, as its header declares it) and
// says how a failed test could leave it changed and how to tell whether it is as it was:
// the state probe changes every piece and checks each by name, and a list check finds
// every global, hook setter and reset of src without a keeper of its name.

#include <concepts>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace qvtest {

// Puts back what a snapshot saved.
using TRestore = std::function<void()>;
// Saves a piece of state; returns how to put it back.
using TSnapshot = std::function<TRestore()>;
// Leaves the piece changed as a failed test could; scratch is a folder that goes with the test.
using TChange = std::function<void(const std::filesystem::path& scratch)>;
// True while the piece is as it was when marked.
using TUnchanged = std::function<bool()>;
using TMark = std::function<TUnchanged()>;

struct TKeptState {
  std::string Name;
  TSnapshot Snapshot;
  TChange Change;
  TMark Mark;
};

// Registers one piece of state. Safe from static initializers.
void KeepState(std::string name, TSnapshot snapshot, TChange change, TMark mark);

// Every registered piece, in the order registered. Those the environment's QV_TEST_DROP_KEEPER
// names (separated by commas) are listed here but neither kept nor among KeptNames: they show
// what a missing keeper does to the probe and to the list check.
const std::vector<TKeptState>& KeptStates();
std::vector<std::string> KeptNames();
bool Dropped(std::string_view name);

// Saves every registered piece before each test suite and test and restores it after.
void InstallStateKeeper();

// An address that stands for an object a failed test left behind; never dereferenced.
template <class T>
T* Gone() {
  alignas(64) static char bytes[64];
  return reinterpret_cast<T*>(bytes);
}

// A mark that compares what key reads now with what it read when marked.
template <class Key>
TMark MarkOf(Key key) {
  return [key] { return [key, saved = key()] { return key() == saved; }; };
}

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
void ChangeValue(T& v) {
  if constexpr (std::is_same_v<T, bool>)
    v = !v;
  else if constexpr (std::is_same_v<T, std::string>)
    v += "~probe";
  else if constexpr (std::is_enum_v<T>)
    v = static_cast<T>(static_cast<std::underlying_type_t<T>>(v) + 1);
  else if constexpr (std::is_arithmetic_v<T>)
    v = static_cast<T>(v + 1);
  else if constexpr (std::is_pointer_v<T>)
    v = Gone<std::remove_pointer_t<T>>();
  else if constexpr (IsVector<T>::value)
    v.emplace_back();
  else
    static_assert(sizeof(T) == 0, "give KeepVariable a change and a key for this type");
}

// What tells the value apart: itself, or the size of a list of records without ==.
template <class T>
auto KeyOf(const T& v) {
  if constexpr (IsVector<T>::value) {
    if constexpr (std::equality_comparable<typename T::value_type>)
      return v;
    else
      return v.size();
  } else {
    static_assert(std::equality_comparable<T>, "give KeepVariable a change and a key for this type");
    return v;
  }
}

// "qv::AppPath" -> "AppPath".
std::string Unqualified(std::string_view name);

}  // namespace detail

// One variable kept by copy, changed and compared as change and key say.
template <class T, class Change, class Key>
void KeepVariable(std::string_view name, T& variable, Change change, Key key) {
  KeepState(
      detail::Unqualified(name),
      [&variable]() -> TRestore { return [&variable, saved = T(variable)] { variable = saved; }; },
      [&variable, change](const std::filesystem::path&) { change(variable); },
      MarkOf([&variable, key] { return key(variable); }));
}

// The same for a text, number, flag, enum, pointer or list: changed by a step of its kind.
template <class T>
void KeepVariable(std::string_view name, T& variable) {
  KeepVariable(
      name, variable, [](T& v) { detail::ChangeValue(v); }, [](const T& v) { return detail::KeyOf(v); });
}

// A setting installed through a setter and read back through a getter: kept by copy,
// changed by what change installs, compared by key.
template <class Get, class Set, class Change, class Key>
void KeepInstalled(std::string name, Get get, Set set, Change change, Key key) {
  KeepState(
      std::move(name), [get, set]() -> TRestore { return [set, saved = get()] { set(saved); }; },
      [change](const std::filesystem::path&) { change(); }, MarkOf([get, key] { return key(get()); }));
}

// An installed interface: the probe leaves one that is gone.
template <class Get, class Set>
void KeepInstalledPointer(std::string name, Get get, Set set) {
  using T = std::remove_pointer_t<decltype(get())>;
  KeepInstalled(
      std::move(name), get, set, [set] { set(Gone<T>()); }, [](T* p) { return p; });
}

// A hook held as a std::function: the probe installs probe, a function of a type of its own.
template <class Get, class Set, class F>
void KeepInstalledFunction(std::string name, Get get, Set set, F probe) {
  KeepInstalled(
      std::move(name), get, set, [set, probe] { set(probe); },
      [](const auto& f) { return std::type_index(f.target_type()); });
}

}  // namespace qvtest

// Keeps a global under its own name.
#define QVTEST_KEEP(variable) ::qvtest::KeepVariable(#variable, variable)
