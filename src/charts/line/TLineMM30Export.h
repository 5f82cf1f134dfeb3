#pragma once
// The line chart's moving-average file ("MM" and the instrument's code, in the download
// folder): while it is switched on, the engine rewrites it whenever the newest point moves
// the average, and once at the switch. The part owns the switch; the icon strip shows it
// and the engine reads it through its setter.

#include <string>

namespace qv {

class TfraGBase;
class TLineIconStrip;

class TLineMM30Export {
 public:
  // The file of Frame's engine; Icons shows the switch.
  TLineMM30Export(TfraGBase& Frame, TLineIconStrip& Icons) : frame_(Frame), icons_(Icons) {}

  bool On() const { return on_; }
  // The icon clicked: the file written at once (On) and on every move of the average.
  void Switch(bool On);
  // The switch and the file on the engine of a new load (a replay start brings a new
  // engine); File empty: none.
  void ToEngine(const std::string& File);

 private:
  TfraGBase& frame_;
  TLineIconStrip& icons_;
  bool on_ = false;
  std::string file_;
};

}  // namespace qv
