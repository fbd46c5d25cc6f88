#pragma once
// Golden files: with KESTRIN_UPDATE_GOLDEN set, a test rewrites its golden
// file from the run before comparing (review the diff before committing).
#include <cstdlib>
#include <fstream>
#include <string>

namespace testing_support {

inline void UpdateGolden(const std::string& path, const std::string& actual) {
  if (std::getenv("KESTRIN_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << actual;
}

}  // namespace testing_support
