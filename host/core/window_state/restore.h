#pragma once
// The decisions of the window-state service, apart from files, locks and the window system.
#include <vector>

#include "../window/native_window.h"
#include "window_state.h"

namespace kithra {

// True when one of the saved rectangle's four corners lies on a connected monitor (left and top
// edges inside, right and bottom edges outside).
bool saved_place_on_screen(const WindowState& state, const std::vector<Monitor>& monitors);

// Applies a saved state: frame, place (only where a monitor still shows it; the last normal place
// when maximized), size, maximized, fullscreen, then shows and focuses the window.
void apply_saved_state(StatefulWindow& window, const WindowState& state, StateFlags flags);

// The window's current state, for a window that has none saved.
WindowState read_window_state(const StatefulWindow& window, StateFlags flags);

// Refreshes a saved state from the live window. Size and place are kept from the last normal
// state while the window is maximized or minimized.
void update_window_state(WindowState& state, const StatefulWindow& window, StateFlags flags);

// A move to `position`: the old place becomes the previous one.
void record_move(WindowState& state, PhysicalPosition position);

}  // namespace kithra
