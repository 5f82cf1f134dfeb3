#pragma once
// Whole files read back by tests.

#include <fstream>
#include <sstream>
#include <string>

namespace qvtest {

// The file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace qvtest
