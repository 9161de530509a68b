/*
 * Carries state between a live window and a saved WindowState, with the flags choosing which
 * fields are touched in either direction. Refreshing rewrites the saved state in place, while
 * record_move also keeps the position before the latest one, which restoring uses for a maximized
 * window.
 */
#include "restore.h"

#include <algorithm>

namespace kithra {

namespace {

// The arithmetic is 64-bit because adding an unsigned 32-bit width to a negative 32-bit left edge
// would wrap to a large positive number.
bool inside(int64_t x, int64_t y, const Monitor& m) {
  const int64_t left = m.position.x, top = m.position.y;
  return x >= left && x < left + m.size.width && y >= top && y < top + m.size.height;
}

}  // namespace

bool saved_place_on_screen(const WindowState& s, const std::vector<Monitor>& monitors) {
  const int64_t left = s.x, top = s.y, right = left + s.width, bottom = top + s.height;
  return std::any_of(monitors.begin(), monitors.end(), [&](const Monitor& m) {
    return inside(left, top, m) || inside(right, top, m) || inside(left, bottom, m) || inside(right, bottom, m);
  });
}

void apply_saved_state(StatefulWindow& window, const WindowState& s, StateFlags flags) {
  if (flags & kStateDecorations) window.set_decorations(s.decorated);
  if ((flags & kStatePosition) && saved_place_on_screen(s, window.available_monitors())) {
    window.set_outer_position(s.maximized ? PhysicalPosition{s.prev_x, s.prev_y} : PhysicalPosition{s.x, s.y});
  }
  if (flags & kStateSize) window.set_inner_size({s.width, s.height});
  // Comes after place and size, so that the window has its normal rectangle before it is
  // maximized.
  if ((flags & kStateMaximized) && s.maximized) window.maximize();
  if (flags & kStateFullscreen) window.set_fullscreen(s.fullscreen);
  // A state saved as not visible leaves the window as it is; nothing here hides it.
  if ((flags & kStateVisible) && s.visible) {
    window.show();
    window.focus();
  }
}

namespace {

// The window's current size and place, where the flags ask for them.
void read_geometry(WindowState& s, const StatefulWindow& window, StateFlags flags) {
  if (flags & kStateSize) {
    const PhysicalSize size = window.inner_size();
    // A size with a zero side is ignored, and the width and height already in the state stay.
    if (size.width > 0 && size.height > 0) {
      s.width = size.width;
      s.height = size.height;
    }
  }
  if (flags & kStatePosition) {
    const PhysicalPosition p = window.outer_position();
    s.x = p.x;
    s.y = p.y;
  }
}

}  // namespace

WindowState read_window_state(const StatefulWindow& window, StateFlags flags) {
  WindowState s;
  read_geometry(s, window, flags);
  if (flags & kStateMaximized) s.maximized = window.is_maximized();
  if (flags & kStateVisible) s.visible = window.is_visible();
  if (flags & kStateDecorations) s.decorated = window.is_decorated();
  if (flags & kStateFullscreen) s.fullscreen = window.is_fullscreen();
  return s;
}

void update_window_state(WindowState& s, const StatefulWindow& window, StateFlags flags) {
  // The window is also asked when only size or place is wanted, since the answer decides the early
  // return below; the saved field changes only under its own flag.
  const bool maximized = (flags & (kStateMaximized | kStateSize | kStatePosition)) && window.is_maximized();
  const bool minimized = (flags & (kStateSize | kStatePosition)) && window.is_minimized();
  if (flags & kStateMaximized) s.maximized = maximized;
  if (flags & kStateFullscreen) s.fullscreen = window.is_fullscreen();
  if (flags & kStateDecorations) s.decorated = window.is_decorated();
  if (flags & kStateVisible) s.visible = window.is_visible();
  if (maximized || minimized) return;
  read_geometry(s, window, flags);
}

void record_move(WindowState& s, PhysicalPosition position) {
  // The old place must be copied before it is overwritten: from (100, 80), a move to (0, 0) leaves
  // (100, 80) as the previous place. Recording the same position twice makes both places equal.
  s.prev_x = s.x;
  s.prev_y = s.y;
  s.x = position.x;
  s.y = position.y;
}

}  // namespace kithra
