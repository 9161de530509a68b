// The window-state file parser: any file text is read or refused, and what it reads is written
// and read back to the same states, byte for byte the second time.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.h"
#include "core/window_state/window_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kithra::fuzz::require;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto states = kithra::parse_window_states(text);
  if (!states) {
    require(!states.error().empty(), "a refused file says why");
    return 0;
  }
  const std::string written = kithra::serialize_window_states(*states);
  auto again = kithra::parse_window_states(written);
  require(static_cast<bool>(again), "what was written reads back");
  require(*again == *states, "the states read back are the states written");
  require(kithra::serialize_window_states(*again) == written, "writing them again gives the same bytes");
  return 0;
}
