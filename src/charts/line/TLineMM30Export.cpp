// The line chart's moving-average file.

#include "TLineMM30Export.h"

#include "TCalcClass.h"
#include "TLineIconStrip.h"
#include "TfraGBase.h"

namespace qv {

// The icon shows the new state before the engine gets the switch and the file; switching on also
// writes the file once, right away.
void TLineMM30Export::Switch(bool On) {
  on_ = On;
  icons_.ShowMM30Export(On);
  TCalcClass& engine = *frame_.Engine();
  engine.SetMM30Export(On, file_);
  if (On) engine.EsportaMM30();
}

// The switch state kept here goes along unchanged; only the file changes.
void TLineMM30Export::ToEngine(const std::string& File) {
  file_ = File;
  frame_.Engine()->SetMM30Export(on_, file_);
}

}  // namespace qv
