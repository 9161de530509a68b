/*
 * Decides whether a page's request may run a command, from a table built at compile time.
 * `command_allowed` looks the command up by its full key, then tries the entry's grants against
 * the request's origin and the labels of its window and web view. A missing entry or no matching
 * grant means refusal, so a new command stays blocked until its key is added here. The table and
 * the arrays its spans point at are constants, so lookups need no lock.
 */
#include "permissions.h"

#include <algorithm>
#include <array>

namespace kithra {

namespace {

constexpr std::array<std::string_view, 1> kMainWindow{"main"};
// With no web view patterns, this grant can match by the window's label alone.
constexpr std::array<CommandGrant, 1> kMainGrant{CommandGrant{.local = true, .windows = kMainWindow, .webviews = {}}};

// The entries all view the one `kMainGrant` array, so a change to that grant changes the rule for
// the whole table.
constexpr AllowedCommand grant(std::string_view key) { return {key, kMainGrant}; }

// Sorted by key, so that `find` can search it; a unit test checks the order.
constexpr std::array kEntries{
    grant("plugin:app|bundle_type"),
    grant("plugin:app|identifier"),
    grant("plugin:app|name"),
    grant("plugin:app|register_listener"),
    grant("plugin:app|remove_listener"),
    grant("plugin:app|shell_version"),
    grant("plugin:app|supports_multiple_windows"),
    grant("plugin:app|version"),
    grant("plugin:carddav|connect"),
    grant("plugin:carddav|reach"),
    grant("plugin:carddav|request"),
    grant("plugin:credentials|get"),
    grant("plugin:credentials|remove"),
    grant("plugin:credentials|set"),
    grant("plugin:event|emit"),
    grant("plugin:event|emit_to"),
    grant("plugin:event|listen"),
    grant("plugin:event|unlisten"),
    grant("plugin:files|open"),
    grant("plugin:files|read"),
    grant("plugin:files|save"),
    grant("plugin:files|write"),
    grant("plugin:image|from_bytes"),
    grant("plugin:image|from_path"),
    grant("plugin:image|new"),
    grant("plugin:image|rgba"),
    grant("plugin:image|size"),
    grant("plugin:menu|append"),
    grant("plugin:menu|create_default"),
    grant("plugin:menu|get"),
    grant("plugin:menu|insert"),
    grant("plugin:menu|is_checked"),
    grant("plugin:menu|is_enabled"),
    grant("plugin:menu|items"),
    grant("plugin:menu|new"),
    grant("plugin:menu|popup"),
    grant("plugin:menu|prepend"),
    grant("plugin:menu|remove"),
    grant("plugin:menu|remove_at"),
    grant("plugin:menu|set_accelerator"),
    grant("plugin:menu|set_as_app_menu"),
    grant("plugin:menu|set_as_help_menu_for_nsapp"),
    grant("plugin:menu|set_as_window_menu"),
    grant("plugin:menu|set_as_windows_menu_for_nsapp"),
    grant("plugin:menu|set_checked"),
    grant("plugin:menu|set_enabled"),
    grant("plugin:menu|set_icon"),
    grant("plugin:menu|set_text"),
    grant("plugin:menu|text"),
    grant("plugin:notification|show"),
    grant("plugin:path|basename"),
    grant("plugin:path|dirname"),
    grant("plugin:path|extname"),
    grant("plugin:path|is_absolute"),
    grant("plugin:path|join"),
    grant("plugin:path|normalize"),
    grant("plugin:path|resolve"),
    grant("plugin:path|resolve_directory"),
    grant("plugin:resources|close"),
    grant("plugin:sql|close"),
    grant("plugin:sql|execute"),
    grant("plugin:sql|load"),
    grant("plugin:sql|select"),
    grant("plugin:tray|get_by_id"),
    grant("plugin:tray|new"),
    grant("plugin:tray|remove_by_id"),
    grant("plugin:tray|set_icon"),
    grant("plugin:tray|set_icon_as_template"),
    grant("plugin:tray|set_icon_with_as_template"),
    grant("plugin:tray|set_menu"),
    grant("plugin:tray|set_show_menu_on_left_click"),
    grant("plugin:tray|set_temp_dir_path"),
    grant("plugin:tray|set_title"),
    grant("plugin:tray|set_tooltip"),
    grant("plugin:tray|set_visible"),
    grant("plugin:webview|get_all_webviews"),
    grant("plugin:webview|internal_toggle_devtools"),
    grant("plugin:webview|webview_position"),
    grant("plugin:webview|webview_size"),
    grant("plugin:window-state|filename"),
    grant("plugin:window-state|restore_state"),
    grant("plugin:window-state|save_window_state"),
    grant("plugin:window|activity_name"),
    grant("plugin:window|available_monitors"),
    grant("plugin:window|current_monitor"),
    grant("plugin:window|cursor_position"),
    grant("plugin:window|get_all_windows"),
    grant("plugin:window|inner_position"),
    grant("plugin:window|inner_size"),
    grant("plugin:window|internal_toggle_maximize"),
    grant("plugin:window|is_always_on_top"),
    grant("plugin:window|is_closable"),
    grant("plugin:window|is_decorated"),
    grant("plugin:window|is_enabled"),
    grant("plugin:window|is_focused"),
    grant("plugin:window|is_fullscreen"),
    grant("plugin:window|is_maximizable"),
    grant("plugin:window|is_maximized"),
    grant("plugin:window|is_minimizable"),
    grant("plugin:window|is_minimized"),
    grant("plugin:window|is_resizable"),
    grant("plugin:window|is_visible"),
    grant("plugin:window|monitor_from_point"),
    grant("plugin:window|outer_position"),
    grant("plugin:window|outer_size"),
    grant("plugin:window|primary_monitor"),
    grant("plugin:window|scale_factor"),
    grant("plugin:window|scene_identifier"),
    grant("plugin:window|start_dragging"),
    grant("plugin:window|theme"),
    grant("plugin:window|title"),
};

constexpr AllowedCommandTable kTable{kEntries};

// False for an empty pattern list: a list left empty in a grant matches nothing, not everything.
bool matches_any(std::span<const std::string_view> patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(), [&](std::string_view p) { return glob_match(p, label); });
}

}  // namespace

// The pointer leads into the table's own entries, so it is good for as long as the array behind
// the span; null means the key is not listed.
const AllowedCommand* AllowedCommandTable::find(std::string_view key) const {
  // The order is plain byte order, which is why "plugin:window-state|..." stands before
  // "plugin:window|...": '-' is less than '|'. An entry put in the wrong place can make the binary
  // search miss it or its neighbours.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const AllowedCommand& e, std::string_view k) { return e.key < k; });
  // `lower_bound` gives the first key that is not less, which need not be equal: "plugin:app|nam"
  // lands on "plugin:app|name" and has to be refused here.
  return it != entries_.end() && it->key == key ? &*it : nullptr;
}

const AllowedCommandTable& allowed_commands() { return kTable; }

// The whole text has to match, not just a part of it: "main" does not match "main2". Case counts.
bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matcher with one backtrack point for the last "*".
  size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star first stands for nothing; `resume` remembers where its run of characters would
      // begin to grow.
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      // Lets the last star take one more character and tries the rest again. With "a*c" and
      // "abcc", the star takes "b", 'c' matches at 2 but text is left over, so the star grows to
      // "bc" and the final 'c' matches.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Only stars may be left over once the text is used up, since they can stand for nothing.
  return p == pattern.size();
}

// `kChannelFetchCommand` has no entry and gets false here, so its exemption has to be made by the
// caller.
bool command_allowed(const AllowedCommandTable& table, const InvokeRequest& request, std::string_view local_origin) {
  const AllowedCommand* entry = table.find(request.command);
  if (!entry) return false;
  // An empty `local_origin` makes no request local; without that test, a request with an empty
  // origin would compare equal to it.
  const bool local = !local_origin.empty() && request.origin == local_origin;
  return std::any_of(entry->grants.begin(), entry->grants.end(), [&](const CommandGrant& g) {
    if (g.local && !local) return false;
    // Either label is enough: a grant that lists both windows and web views does not ask for both
    // to match.
    return matches_any(g.windows, request.window_label) || matches_any(g.webviews, request.webview_label);
  });
}

}  // namespace kithra
