#pragma once
// Asks the system to map, in one call, the pages of an array's reserved room that the
// next appends will write. A page first written one append at a time costs a page fault
// each, which in a virtual machine costs far more than the append itself; mapped in
// blocks, a live point costs the engine's step alone. Only a hint: where the system
// cannot do it, nothing changes.

#include <cstddef>
#include <vector>

namespace qv {

// Maps the pages of bytes [from, to) of one allocation (whole pages inside it only).
void PrefaultBytes(const void* from, const void* to);

// The room of `a` after its elements, up to `count` more of them (within its capacity).
template <class T>
void PrefaultAhead(const std::vector<T>& a, std::size_t count) {
  const std::size_t room = a.capacity() - a.size();
  if (room == 0) return;
  const T* begin = a.data() + a.size();
  PrefaultBytes(begin, begin + (count < room ? count : room));
}

}  // namespace qv
