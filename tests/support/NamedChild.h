#pragma once
// A window's or frame's widget (or timer) by its object name, as a user finds it on screen.

#include <QObject>

#include <stdexcept>
#include <string>
#include <type_traits>

namespace qvtest {

// Parent: the object, a pointer or a smart pointer to it. Throws when it holds no T of
// that name, so the test fails on the name rather than on a null pointer.
template <class T, class P>
T* Child(const P& Parent, const char* Name) {
  const QObject* parent = nullptr;
  if constexpr (std::is_base_of_v<QObject, P>)
    parent = &Parent;
  else
    parent = &*Parent;
  T* found = parent->findChild<T*>(Name);
  if (!found) throw std::runtime_error(std::string("no child named ") + Name);
  return found;
}

}  // namespace qvtest
