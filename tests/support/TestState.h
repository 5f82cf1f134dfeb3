#pragma once
// The program's state that tests change (globals, installed hooks, shared trace limits)
// is saved before each test suite and each test and put back after it, so that no test
// depends on what ran before it. A test program registers what it keeps with KeepState
// from a static initializer; the tests' main installs the keeper.

#include <functional>

namespace qvtest {

// Puts back what a snapshot saved.
using TRestore = std::function<void()>;
// Saves a piece of state; returns how to put it back.
using TSnapshot = std::function<TRestore()>;

// Registers one piece of state. Safe from static initializers.
void KeepState(TSnapshot snapshot);

// Saves every registered piece before each test suite and test and restores it after.
void InstallStateKeeper();

// A snapshot of one variable by copy.
template <class T>
TSnapshot CopyOf(T& variable) {
  return [&variable]() -> TRestore {
    return [&variable, saved = T(variable)] { variable = saved; };
  };
}

}  // namespace qvtest
