#pragma once
// Kithra's compiled-in configuration. There is no configuration file and no command-line option.
#include <optional>
#include <string_view>

namespace kithra {

struct WindowConfig {
  std::string_view label;
  std::string_view url;  // interface page, relative to the app scheme
  std::string_view title;
  int width, height;          // inner size, logical pixels
  int min_width, min_height;  // logical pixels
  std::optional<int> max_width, max_height;
  bool resizable, maximizable, minimizable, closable;
  bool decorations, visible, focused, maximized, fullscreen;
  bool transparent, always_on_top, always_on_bottom, visible_on_all_workspaces;
  bool content_protected, skip_taskbar, shadow;
  bool drag_drop, zoom_hotkeys, extensions, incognito, autofill;
};

struct AppConfig {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view entry;
  WindowConfig main_window;
};

const AppConfig& app_config();

// Origins of the interface and of the command channel. They never change: local storage
// belongs to the interface's origin.
inline constexpr std::string_view kAppScheme = "kithra";
inline constexpr std::string_view kIpcScheme = "kithra-ipc";
inline constexpr std::string_view kAppOrigin = "kithra://localhost";
inline constexpr std::string_view kIpcBase = "kithra-ipc://localhost/";

}  // namespace kithra
