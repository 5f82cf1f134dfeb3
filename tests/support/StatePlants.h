#pragma once
// Program state of every kind the kept-state lists must find, planted in a source that no
// program links (tests/support/StatePlants.cpp). The checker runs the lists with it
// (QV_TEST_STATE_PLANTS) and expects each planted piece reported without a keeper.

namespace qv {

// A setter with a plain parameter.
void SetPlantLimit(int lines);
int PlantCounter();

}  // namespace qv
