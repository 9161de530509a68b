#pragma once
// What every fuzz target does when an answer breaks a promise of the code under test: says which
// promise and stops, so that libFuzzer keeps the input as a crash like any sanitizer report.
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kithra::fuzz {

inline void require(bool holds, std::string_view promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %.*s\n", static_cast<int>(promise.size()), promise.data());
  std::abort();
}

}  // namespace kithra::fuzz
