// A frame log (or any text file) read back as its lines, for the tests
// that check what a netplay game logged.
#pragma once
#include <fstream>
#include <string>
#include <vector>

namespace qxtest {

inline std::vector<std::string> ReadLogLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace qxtest
