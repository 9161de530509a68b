#pragma once
// Whether the web view composites with the GPU. Without a GPU, compositing runs on a software GL
// and every canvas frame crosses it: the graph then draws many times slower than when the web
// view paints with the CPU directly. So without a render node the host turns acceleration off.
#include <filesystem>
#include <optional>
#include <string_view>

namespace kithra {

enum class Acceleration {
  Default,  // the web view's own choice
  Off,
  On,
};

// `setting`: KITHRA_HARDWARE_ACCELERATION ("on", "off" or "auto"; anything else reads as "auto").
Acceleration choose_acceleration(std::optional<std::string_view> setting, bool has_render_node);

// Whether the system has a GPU render node (renderD*) in `dri`.
bool has_render_node(const std::filesystem::path& dri = "/dev/dri");

}  // namespace kithra
