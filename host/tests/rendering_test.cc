/*
 * Checks the choice between accelerated and software rendering, and the look into a device folder
 * that tells whether there is a GPU.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/window/rendering.h"

namespace kithra {
namespace {

TEST(Rendering, AccelerationFollowsTheSettingElseTheGpu) {
  using enum Acceleration;
  // An explicit "on" or "off" wins over the GPU. Other values, such as "ON" or "yes", fall back to
  // the GPU test just like an unset one.
  struct Case {
    std::optional<std::string_view> setting;
    bool gpu;
    Acceleration expected;
  } const cases[] = {
      {std::nullopt, true, Default},
      {std::nullopt, false, Off},
      {"auto", true, Default},
      {"auto", false, Off},
      {"on", false, On},
      {"on", true, On},
      {"off", true, Off},
      {"ON", false, Off},
      {"", true, Default},
      {"yes", false, Off},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_acceleration(c.setting, c.gpu), c.expected) << c.setting.value_or("(unset)") << " " << c.gpu;
  }
}

TEST(Rendering, ARenderNodeIsAGpu) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("kithra-dri-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  EXPECT_FALSE(has_render_node(dir));
  // A card node alone is not enough; a renderD node has to be there. A missing folder counts as no
  // GPU.
  std::ofstream(dir / "card0").put('x');
  EXPECT_FALSE(has_render_node(dir));
  std::ofstream(dir / "renderD128").put('x');
  EXPECT_TRUE(has_render_node(dir));
  EXPECT_FALSE(has_render_node(dir / "missing"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kithra
