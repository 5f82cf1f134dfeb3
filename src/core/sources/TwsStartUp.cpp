#include "sources/TwsStartUp.h"

namespace qv {

void ConnectIB() {}
void ConfirmTWSPrompt(const std::string&) {}

}  // namespace qv
