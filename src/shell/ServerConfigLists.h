#pragma once
// The analysis server's lists of analysis kinds and products, downloaded once when the
// profile has been chosen.

namespace qv {

// Fills the server-analysis lists from the server's configuration files.
void FillArrayDynamicAcc();

}  // namespace qv
