#pragma once
// The screens a trader sees a chart window on, at its opening size and maximised.

#include <QSize>

namespace qvtest {

struct TScreen {
  const char* name;
  QSize main;
  bool maximised;
};
inline constexpr TScreen kScreens[] = {{"opening size", {1600, 1000}, false},
                                       {"maximised", {1600, 1000}, true},
                                       {"1280x800", {1280, 800}, false},
                                       {"1280x800 maximised", {1280, 800}, true}};

}  // namespace qvtest
