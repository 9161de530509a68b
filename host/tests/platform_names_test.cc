/*
 * Checks how values from the environment become names the app uses: locale names turn into
 * language tags, and HOME with the XDG variables turns into the data and web view folders. The
 * variables come in through a lookup function, so the tests need not touch the real environment.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/languages.h"
#include "core/paths.h"

namespace kithra {
namespace {

TEST(Languages, LocaleNamesBecomeBcp47Tags) {
  using V = std::vector<std::string>;
  // The encoding is cut off and the underscore becomes a hyphen, so zh_CN.UTF-8 and zh_CN both
  // give zh-CN, which is kept once, at its first place. C names no language and is dropped.
  EXPECT_EQ(bcp47_languages(V{"zh_CN.UTF-8", "zh_CN", "zh.UTF-8", "zh", "C"}), (V{"zh-CN", "zh"}));
  EXPECT_EQ(bcp47_languages(V{"de_DE@euro", "en_US.UTF-8", "en_US"}), (V{"de-DE", "en-US"}));
  EXPECT_EQ(bcp47_languages(V{"C.UTF-8", "C", "POSIX"}), V{});
}

TEST(Paths, FollowTheXdgRules) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* data;
    const char* profile;
  } cases[] = {
      {{{"HOME", "/home/ann"}},
       "/home/ann/.local/share/com.brenmoor.kithra",
       "/home/ann/.local/state/com.brenmoor.kithra/webview"},
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/d"}, {"XDG_STATE_HOME", "/s"}},
       "/d/com.brenmoor.kithra",
       "/s/com.brenmoor.kithra/webview"},
      // Relative values are not valid XDG paths and are ignored.
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "rel"}, {"XDG_STATE_HOME", ""}},
       "/home/ann/.local/share/com.brenmoor.kithra",
       "/home/ann/.local/state/com.brenmoor.kithra/webview"},
  };
  for (const auto& c : cases) {
    // Answers from the case's own map; a variable missing there is reported as unset, which
    // differs from one set to an empty text.
    EnvLookup env = [&](const char* name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      return it == c.env.end() ? std::nullopt : std::optional(it->second);
    };
    EXPECT_EQ(data_folder(env)->string(), c.data);
    EXPECT_EQ(webview_profile_folder(env)->string(), c.profile);
  }
  EnvLookup empty = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  // Without HOME or an XDG folder there is nothing to build a path from, so the result is empty.
  EXPECT_FALSE(data_folder(empty));
}

}  // namespace
}  // namespace kithra
