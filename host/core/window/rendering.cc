/*
 * Picks an acceleration mode from the setting, falling back on whether a render node exists when
 * the setting is absent or unrecognised.
 */
#include "core/window/rendering.h"

#include <system_error>

namespace kithra {

Acceleration choose_acceleration(std::optional<std::string_view> setting, bool has_render_node) {
  if (setting == "on") return Acceleration::On;
  if (setting == "off") return Acceleration::Off;
  return has_render_node ? Acceleration::Default : Acceleration::Off;
}

bool has_render_node(const std::filesystem::path& dri) {
  std::error_code ec;
  // A missing directory sets ec instead of throwing, which ends the loop with false.
  for (std::filesystem::directory_iterator it(dri, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace kithra
