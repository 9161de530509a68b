/*
 * Runs the built-in app, window and path commands through a real CommandRouter, with a fake window
 * and a fixed environment in place of the desktop. `Builtins` registers the commands, `call` sends
 * one request and returns its answer, and `check` compares a list of answers with the expected
 * JSON text. The fake window is not in the directory until a test adds it, which lets the tests
 * cover the missing-window errors first. State lasts as long as the `Builtins` object, so the
 * order of the cases counts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/builtin/builtin_commands.h"
#include "core/ipc/json_text.h"
#include "fake_window.h"

namespace kithra {
namespace {

// The returned function owns the map, so it does not depend on the caller's variables; a name not
// in the map reads as an unset variable.
EnvLookup fixed_env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    return it == vars.end() ? std::nullopt : std::optional(it->second);
  };
}

struct Builtins {
  // Declared before the router, whose window commands use this directory, so that it is destroyed
  // after the router.
  WindowDirectory windows;
  FakeWindow window;
  CommandRouter router{"kithra://localhost"};
  // Both variables are set by default, to unrelated folders, so an expected path shows which of
  // them was used.
  explicit Builtins(const EnvLookup& env = fixed_env({{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data"}})) {
    add_app_commands(router, app_config());
    add_window_commands(router, windows);
    add_path_commands(router, env);
  }
  InvokeResponse call(const std::string& command, std::string payload = "{}") {
    // This text matches no expected body, so a command that never answers fails its case. The
    // callback writes to this local variable, so a command has to answer before `dispatch`
    // returns.
    InvokeResponse answer{false, false, "<no answer>"};
    // The origin is the one the router was built with, and the label "main" is the one the window
    // tests expect when a payload names no window.
    router.dispatch({.command = command,
                     .window_label = "main",
                     .webview_label = "main",
                     .origin = "kithra://localhost",
                     .payload = std::move(payload)},
                    [&](InvokeResponse r) { answer = std::move(r); });
    return answer;
  }
};

// `body` is raw JSON, so a text answer includes its quotes and 1.0 differs from 1. It is a
// std::string because some expected values are built at run time.
struct Case {
  const char* command;
  const char* payload;
  bool ok;
  std::string body;
};

// Cases run in order on the same object, so one can rely on the effect of an earlier one. The
// command and payload are printed on failure because the line number is the same for every case.
void check(Builtins& b, std::initializer_list<Case> cases) {
  for (const auto& c : cases) {
    auto answer = b.call(c.command, c.payload);
    EXPECT_EQ(answer.ok, c.ok) << c.command << " " << c.payload;
    EXPECT_EQ(answer.body, c.body) << c.command << " " << c.payload;
  }
}

TEST(BuiltinCommands, AppMetadata) {
  Builtins b;
  // The last command is not registered: the router itself answers, with a failure whose body is
  // still a JSON string.
  check(b, {
               {"plugin:app|name", "{}", true, R"("Kithra")"},
               {"plugin:app|version", "{}", true, R"("1.0.0")"},
               {"plugin:app|identifier", "{}", true, R"("com.brenmoor.kithra")"},
               {"plugin:app|bundle_type", "{}", false, R"("Command plugin:app|bundle_type not found")"},
           });
}

TEST(BuiltinCommands, WindowQueries) {
  Builtins b;
  // Asked before the window is added, so the label is known from the request but the directory has
  // no such window.
  check(b, {{"plugin:window|is_maximized", "{}", false, R"("window main not found")"}});
  b.windows.add(b.window);
  // Placed directly to the right of the first monitor, covering x from 1920 to 4479. The point
  // (2000, 10) therefore falls on it, while x = -5 lies on neither monitor and gives null.
  b.window.monitors.push_back({"two", {1920, 0}, {2560, 1440}, 2});
  // The inner and outer figures describe one frame: the content starts 1 pixel right of and 20
  // below the outer corner, and the outer size is 2 wider and 21 taller, which leaves 1 pixel at
  // the right and 1 at the bottom. The last two cases belong together: the toggle returns null,
  // and its effect shows only in the query after it.
  check(b, {
               {"plugin:window|is_maximized", "{}", true, "false"},
               {"plugin:window|is_decorated", R"({"label":"main"})", true, "true"},
               {"plugin:window|is_visible", "{}", true, "false"},
               {"plugin:window|is_maximized", R"({"label":"other"})", false, R"("window other not found")"},
               {"plugin:window|inner_size", "{}", true, R"({"width":1280,"height":820})"},
               {"plugin:window|outer_size", "{}", true, R"({"width":1282,"height":841})"},
               {"plugin:window|outer_position", "{}", true, R"({"x":100,"y":50})"},
               {"plugin:window|inner_position", "{}", true, R"({"x":101,"y":70})"},
               {"plugin:window|scale_factor", "{}", true, "1.0"},
               {"plugin:window|title", "{}", true, R"("Kithra")"},
               {"plugin:window|theme", "{}", true, R"("dark")"},
               {"plugin:window|cursor_position", "{}", true, R"({"x":5,"y":6})"},
               {"plugin:window|get_all_windows", "{}", true, R"(["main"])"},
               {"plugin:window|monitor_from_point", R"({"x":2000,"y":10})", true,
                R"({"name":"two","position":{"x":1920,"y":0},"size":{"width":2560,"height":1440},"scaleFactor":2.0})"},
               {"plugin:window|monitor_from_point", R"({"x":-5,"y":10})", true, "null"},
               {"plugin:window|available_monitors", "{}", true,
                R"([{"name":"one","position":{"x":0,"y":0},"size":{"width":1920,"height":1080},"scaleFactor":1.0},)"
                R"({"name":"two","position":{"x":1920,"y":0},"size":{"width":2560,"height":1440},"scaleFactor":2.0}])"},
               {"plugin:webview|get_all_webviews", "{}", true, R"([{"windowLabel":"main","label":"main"}])"},
               {"plugin:webview|webview_size", "{}", true, R"({"width":1280,"height":820})"},
               {"plugin:window|internal_toggle_maximize", "{}", true, "null"},
               {"plugin:window|is_maximized", "{}", true, "true"},
           });
}

TEST(BuiltinCommands, WindowDragFollowsAHeldButton) {
  Builtins b;
  check(b, {{"plugin:window|start_dragging", "{}", false, R"("window main not found")"}});
  b.windows.add(b.window);
  check(b, {{"plugin:window|start_dragging", "{}", false, R"("no mouse button is held down")"}});
  // The refused drag must leave no trace in the fake window's record of calls.
  EXPECT_TRUE(b.window.calls.empty());
  b.window.button_held = true;
  check(b, {
               {"plugin:window|start_dragging", "{}", true, "null"},
               {"plugin:window|start_dragging", R"({"label":"other"})", false, R"("window other not found")"},
           });
  // Exactly one entry: neither the refused drag nor the one for the unknown label was recorded.
  EXPECT_EQ(b.window.calls, std::vector<std::string>{"drag"});
}

TEST(BuiltinCommands, PathArithmetic) {
  Builtins b;
  const std::string cwd = json_string(std::filesystem::current_path().string());
  // `join` and `resolve` treat an absolute part differently. Joining a, b/../c and /d appends it
  // and gives a/c/d, while resolving x, /y and z starts again at /y and gives /y/z; with no
  // absolute part, `resolve` begins at the working directory. A trailing slash does not count as a
  // name, so the basename of /a/b/ is b. The last two cases separate a missing argument from a
  // payload that is not an object.
  check(b, {
               {"plugin:path|basename", R"({"path":"/a/b/c.txt"})", true, R"("c.txt")"},
               {"plugin:path|basename", R"({"path":"/a/b/c.txt","ext":".txt"})", true, R"("c")"},
               {"plugin:path|basename", R"({"path":"/a/b/"})", true, R"("b")"},
               {"plugin:path|basename", R"({"path":"/"})", false, R"("Couldn't get the basename")"},
               {"plugin:path|dirname", R"({"path":"/a/b/c.txt"})", true, R"("/a/b")"},
               {"plugin:path|dirname", R"({"path":"c.txt"})", false, R"("Couldn't get the parent directory")"},
               {"plugin:path|extname", R"({"path":"/a/b.tar.gz"})", true, R"("gz")"},
               {"plugin:path|extname", R"({"path":"/a/b"})", false, R"("Couldn't get the extension of the file")"},
               {"plugin:path|is_absolute", R"({"path":"/a"})", true, "true"},
               {"plugin:path|is_absolute", R"({"path":"a/b"})", true, "false"},
               {"plugin:path|normalize", R"({"path":"/a/./b/../c/"})", true, R"("/a/c")"},
               {"plugin:path|normalize", R"({"path":""})", true, R"(".")"},
               {"plugin:path|join", R"({"paths":["a","b/../c","/d"]})", true, R"("a/c/d")"},
               {"plugin:path|join", R"({"paths":"a"})", false, R"("join: `paths` must be an array of texts")"},
               {"plugin:path|resolve", R"({"paths":["x","/y","z"]})", true, R"("/y/z")"},
               {"plugin:path|resolve", R"({"paths":["x"]})", true,
                json_string(std::filesystem::current_path().string() + "/x")},
               {"plugin:path|dirname", R"({"file":"x"})", false, R"("dirname: `path` must be a text")"},
               {"plugin:path|dirname", R"([1])", false, R"("plugin:path|dirname takes an object of arguments")"},
           });
}

TEST(BuiltinCommands, FoldersByName) {
  Builtins b;
  // One message covers a name in the wrong case, a value that is not a text and an absent
  // argument.
  const char* bad_name = R"("resolve_directory: `directory` must be one of appData, appLocalData, home")";
  // appData is built on XDG_DATA_HOME and appLocalData on HOME, each followed by the app's
  // identifier, which home does not get. An extra `path` is placed below the folder even if it
  // starts with a slash: /x/./y/ ends up as x/y under appData. A null `path` counts as absent, but
  // a number is an error.
  check(b,
        {
            {"plugin:path|resolve_directory", R"({"directory":"appData"})", true, R"("/data/com.brenmoor.kithra")"},
            {"plugin:path|resolve_directory", R"({"directory":"appData","path":"kithra.db"})", true,
             R"("/data/com.brenmoor.kithra/kithra.db")"},
            {"plugin:path|resolve_directory", R"({"directory":"appData","path":"/x/./y/"})", true,
             R"("/data/com.brenmoor.kithra/x/y")"},
            {"plugin:path|resolve_directory", R"({"directory":"appData","path":null})", true,
             R"("/data/com.brenmoor.kithra")"},
            {"plugin:path|resolve_directory", R"({"directory":"appLocalData"})", true,
             R"("/home/ann/.local/state/com.brenmoor.kithra")"},
            {"plugin:path|resolve_directory", R"({"directory":"home","path":"notes"})", true, R"("/home/ann/notes")"},
            {"plugin:path|resolve_directory", R"({"directory":"appdata"})", false, bad_name},
            {"plugin:path|resolve_directory", R"({"directory":14})", false, bad_name},
            {"plugin:path|resolve_directory", R"({})", false, bad_name},
            {"plugin:path|resolve_directory", R"({"directory":"home","path":3})", false,
             R"("resolve_directory: `path` must be a text")"},
        });
  // Without a home folder the folders cannot be named; the answer says why.
  Builtins homeless(fixed_env({}));
  // With neither variable set the command still answers, as a failure that names both of them.
  check(homeless, {{"plugin:path|resolve_directory", R"({"directory":"appData"})", false,
                    R"("no home folder: set HOME or XDG_DATA_HOME")"}});
}

}  // namespace
}  // namespace kithra
