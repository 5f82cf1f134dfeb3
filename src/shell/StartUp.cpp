#include "StartUp.h"

#include <QApplication>

namespace qv {

int RunProgram(int argc, char** argv) {
  QApplication app(argc, argv);
  return 0;
}

}  // namespace qv
