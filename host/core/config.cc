/*
 * Holds the application's fixed settings as one constant and hands out a reference to it. The main
 * window opens at 1280 by 820, cannot shrink below 940 by 600 and has no maximum size.
 */
#include "config.h"

namespace kithra {

const AppConfig& app_config() {
  // Being constexpr, the object is built at compile time, so the first call has nothing to
  // initialise and the reference stays valid for the whole run. The designated initialisers must
  // follow the order in which the fields are declared.
  static constexpr AppConfig config{
      .product_name = "Kithra",
      .version = "1.0.0",
      .identifier = "com.brenmoor.kithra",
      .entry = "index.html",
      .main_window =
          {
              .label = "main",
              .url = "index.html",
              .title = "Kithra",
              .width = 1280,
              .height = 820,
              .min_width = 940,
              .min_height = 600,
              .max_width = std::nullopt,
              .max_height = std::nullopt,
              .resizable = true,
              .maximizable = true,
              .minimizable = true,
              .closable = true,
              .decorations = true,
              .visible = true,
              .focused = true,
              .maximized = false,
              .fullscreen = false,
              .transparent = false,
              .always_on_top = false,
              .always_on_bottom = false,
              .visible_on_all_workspaces = false,
              .content_protected = false,
              .skip_taskbar = false,
              .shadow = true,
              .drag_drop = true,
              .zoom_hotkeys = false,
              .extensions = false,
              .incognito = false,
              .autofill = true,
          },
  };
  return config;
}

}  // namespace kithra
