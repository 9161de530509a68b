#include "invoke_key.h"

#include <random>

namespace kithra {

std::string new_invoke_key() {
  // random_device reads the system's secure source on our platforms.
  std::random_device rd;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (int i = 0; i < 4; ++i) {
    uint32_t v = rd();
    for (int n = 0; n < 8; ++n) {
      key.push_back(kHex[v & 0xF]);
      v >>= 4;
    }
  }
  return key;
}

}  // namespace kithra
