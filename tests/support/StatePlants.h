#pragma once
// Program state of every kind the kept-state lists must find, planted in a source that no
// program links (tests/support/StatePlants.cpp). The checker runs the lists with it
// (QV_TEST_STATE_PLANTS) and expects each planted piece reported without a keeper.

namespace qv {

// A setter with a plain parameter.
void SetPlantLimit(int lines);
int PlantCounter();

// An inline variable: each object that uses it holds it in a section of its own.
inline int PlantInline = 3;

// A template function's static: one for each instance, each in a section of its own.
template <class T>
int PlantSeen(T value) {
  static int seen = 0;
  return seen += static_cast<int>(value);
}

}  // namespace qv
