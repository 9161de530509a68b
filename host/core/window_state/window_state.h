#pragma once
// The saved state of each window and the `.window-state.json` file that keeps it between runs.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "../result.h"

namespace kithra {

// Which parts of a window's state are saved and restored.
enum StateFlag : uint32_t {
  kStateSize = 1,
  kStatePosition = 2,
  kStateMaximized = 4,
  kStateVisible = 8,
  kStateDecorations = 16,
  kStateFullscreen = 32,
};
using StateFlags = uint32_t;
inline constexpr StateFlags kAllStateFlags = 63;

inline constexpr std::string_view kWindowStateFileName = ".window-state.json";

// Physical pixels. `prev_x`/`prev_y` hold where the window was before its last move, so that a
// window closed while maximized comes back over its last normal place.
struct WindowState {
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t prev_x = 0;
  int32_t prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  bool operator==(const WindowState&) const = default;
  // A state equal to the default counts as none saved.
  bool is_default() const { return *this == WindowState{}; }
};

using WindowStates = std::map<std::string, WindowState>;

// The file's text: an object of labels, every entry with all ten fields, or an error.
Result<WindowStates> parse_window_states(std::string_view json);
// Pretty-printed with two spaces, fields in declaration order, no line break at the end.
std::string serialize_window_states(const WindowStates& states);

// "Invalid state flags bits: {}" unless `flags` uses only the six known bits.
Result<StateFlags> state_flags_from(int64_t flags);

}  // namespace kithra
