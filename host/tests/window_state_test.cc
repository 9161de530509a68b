/*
 * Pins down how a window's size and place survive a restart: the JSON text of the states, the
 * decision where a window may be put back, and the service that keeps the states current. The
 * parsing and restore functions are tried with tables, the latter against a FakeWindow that logs
 * the calls made on it. The service tests feed window events into a cache that starts from load or
 * window_ready and ends up in the file through save. Each test that touches the disk has its own
 * temporary home.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/window_state/restore.h"
#include "core/window_state/window_state.h"
#include "core/window_state/window_state_service.h"
#include "fake_window.h"

namespace kithra {
namespace {

namespace fs = std::filesystem;

}  // namespace

// GoogleTest finds this printer through the namespace of WindowState, so it has to sit in kithra
// itself; inside the unnamed namespace the lookup would miss it. That is why the unnamed namespace
// is closed and opened again around it.
void PrintTo(const WindowState& s, std::ostream* os) { *os << serialize_window_states({{"state", s}}); }

namespace {

// The layout of the file, exactly as it must be written.
constexpr std::string_view kSample = R"({
  "main": {
    "width": 1600,
    "height": 1025,
    "x": 160,
    "y": 90,
    "prev_x": 160,
    "prev_y": 90,
    "maximized": false,
    "visible": true,
    "decorated": true,
    "fullscreen": false
  }
})";

// The same values as kSample in member order: width, height, x, y, prev_x, prev_y, maximized,
// visible, decorated, fullscreen. The other positional initialisers below rely on this order too.
constexpr WindowState kSampleState{1600, 1025, 160, 90, 160, 90, false, true, true, false};

TEST(WindowStateFile, WritesTheSampleByteForByte) {
  EXPECT_EQ(serialize_window_states({{"main", kSampleState}}), kSample);
  EXPECT_EQ(serialize_window_states({}), "{}");
}

TEST(WindowStateFile, ReadsTheSample) {
  auto states = parse_window_states(kSample);
  ASSERT_TRUE(states) << states.error();
  EXPECT_EQ(*states, (WindowStates{{"main", kSampleState}}));
}

// Takes width to the top of its unsigned 32-bit range and x and y to the two ends of the signed
// one. The second label needs its quotes escaped and its non-ASCII letter kept.
TEST(WindowStateFile, RoundTripsExtremesAndOtherLabels) {
  const WindowStates states{
      {"main", {4294967295u, 1, -2147483648, 2147483647, -1, 0, true, false, false, true}},
      {"über \"quoted\"", {}},
  };
  auto back = parse_window_states(serialize_window_states(states));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, states);
}

// Returns the sample with one field's whole line cut out, from the line break before it up to the
// one after it. The opening quote in the search keeps "x" from matching inside "prev_x".
std::string without_field(std::string_view field) {
  std::string text(kSample);
  const auto at = text.find("\"" + std::string(field) + "\":");
  const auto end = text.find('\n', at);
  text.erase(text.rfind('\n', at), end - text.rfind('\n', at));
  // The field before the last one keeps a trailing comma when the last goes: drop it.
  if (field == "fullscreen") text.erase(text.rfind(','), 1);
  return text;
}

TEST(WindowStateFile, AnyFaultMakesTheWholeFileUnreadable) {
  for (const char* field :
       {"width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible", "decorated", "fullscreen"}) {
    const std::string text = without_field(field);
    // Proves that the helper really removed the field; otherwise the next check could be testing
    // the wrong text.
    ASSERT_EQ(text.find(std::string("\"") + field + "\":"), std::string::npos);
    EXPECT_FALSE(parse_window_states(text)) << "without " << field << ":\n" << text;
  }
  const char* broken[] = {
      "",
      "[]",
      "null",
      R"({"main": 1})",
      R"({"main": {"width": 1)",
      // one good entry does not save a bad one
      R"({"a": {"width":1,"height":1,"x":0,"y":0,"prev_x":0,"prev_y":0,"maximized":false,"visible":true,"decorated":true,"fullscreen":false}, "b": {}})",
  };
  for (const char* text : broken) EXPECT_FALSE(parse_window_states(text)) << text;

  // Numbers one step past the 32-bit limits, a negative width, a fraction, and values of the wrong
  // JSON type. None may be clamped or converted: 0 is not accepted for false, nor "1" for 1.
  struct OutOfRange {
    const char* field;
    const char* value;
  } out_of_range[] = {
      {"width", "-1"},      {"width", "4294967296"}, {"height", "1.5"},  {"x", "2147483648"},
      {"y", "-2147483649"}, {"prev_x", "\"1\""},     {"maximized", "0"}, {"visible", "null"},
  };
  for (const auto& c : out_of_range) {
    std::string text(kSample);
    // Skips the name plus four characters, its two quotes, the colon and the space, to land on the
    // value. For width that is 5 + 4 = 9 characters, so 1600 is replaced and the comma after it
    // stays.
    const auto at = text.find(std::string("\"") + c.field + "\": ") + std::strlen(c.field) + 4;
    const auto end = text.find_first_of(",\n", at);
    text.replace(at, end - at, c.value);
    EXPECT_FALSE(parse_window_states(text)) << text;
  }
}

TEST(WindowStateFile, StateFlags) {
  // The six flags add up to 63, and 0 is valid as well. 64 is the first unknown bit, and 65 shows
  // that a known bit beside it does not make it acceptable.
  for (int64_t ok : {0, 1, 2, 4, 8, 16, 32, 63}) EXPECT_TRUE(state_flags_from(ok)) << ok;
  for (int64_t bad : {64, 65, 128, -1}) {
    auto r = state_flags_from(bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Invalid state flags bits: " + std::to_string(bad));
  }
}

TEST(Restore, OnlyWhereACornerIsOnAConnectedMonitor) {
  // Side by side the monitors cover x from 0 to 4479, the right one reaching down to y 1439. Left
  // and top edges count as inside, right and bottom ones do not, so x 4480 is already off. A
  // window at -700 that is 800 wide reaches x 100, which puts its top-right corner on the left
  // monitor.
  const std::vector<Monitor> two{{"left", {0, 0}, {1920, 1080}, 1}, {"right", {1920, 0}, {2560, 1440}, 1}};
  struct Case {
    const char* what;
    int32_t x, y;
    uint32_t w, h;
    bool on_screen;
  } cases[] = {
      {"inside the first", 100, 100, 800, 600, true},
      {"on the second", 2000, 100, 800, 600, true},
      {"only the top-left corner", 1900, 1070, 800, 600, true},
      {"only the top-right corner", -700, 1000, 800, 600, true},
      {"only the bottom-left corner", 4400, -500, 800, 600, true},
      {"only the bottom-right corner", -799, -599, 800, 600, true},
      {"left and top edges are inside", 0, 0, 10, 10, true},
      {"right edge is outside", 4480, 0, 10, 10, false},
      {"bottom edge is outside", 0, 1440, 10, 10, false},
      {"over a monitor but no corner on one", -100, -100, 5000, 2000, false},
      {"where a monitor was", 5000, 2000, 800, 600, false},
  };
  for (const auto& c : cases) {
    WindowState s{.width = c.w, .height = c.h, .x = c.x, .y = c.y};
    EXPECT_EQ(saved_place_on_screen(s, two), c.on_screen) << c.what;
  }
  // With no monitors there is nowhere for a corner to be, so the place is refused.
  EXPECT_FALSE(saved_place_on_screen(kSampleState, {}));
}

// The whole call log is compared, so a missing, extra or reordered call fails. Rows that stop
// early take the default members, visible and decorated. A maximized state goes to prev_x and
// prev_y, here 200,150 instead of 0,0, even when the flags leave out maximizing itself.
TEST(Restore, AppliesTheSavedStateInOrder) {
  struct Case {
    const char* what;
    WindowState saved;
    std::vector<Monitor> monitors;
    StateFlags flags;
    std::vector<std::string> calls;
  } cases[] = {
      {"normal",
       kSampleState,
       {{"one", {0, 0}, {1920, 1080}, 1}},
       kAllStateFlags,
       {"decorations on", "move 160,90", "size 1600x1025", "fullscreen off", "show", "focus"}},
      {"maximized: its last normal place, its normal size, then maximized",
       {1000, 700, 0, 0, 200, 150, true, true, true, false},
       {{"one", {0, 0}, {1920, 1080}, 1}},
       kAllStateFlags,
       {"decorations on", "move 200,150", "size 1000x700", "maximize", "fullscreen off", "show", "focus"}},
      {"monitor disconnected: size kept, place left to the system",
       {800, 600, 2500, 200, 2500, 200},
       {{"one", {0, 0}, {1920, 1080}, 1}},
       kAllStateFlags,
       {"decorations on", "size 800x600", "fullscreen off", "show", "focus"}},
      {"one corner on screen",
       {800, 600, -700, -500, 0, 0},
       {{"one", {0, 0}, {1920, 1080}, 1}},
       kAllStateFlags,
       {"decorations on", "move -700,-500", "size 800x600", "fullscreen off", "show", "focus"}},
      {"frameless fullscreen",
       {800, 600, 10, 10, 10, 10, false, true, false, true},
       {{"one", {0, 0}, {1920, 1080}, 1}},
       kAllStateFlags,
       {"decorations off", "move 10,10", "size 800x600", "fullscreen on", "show", "focus"}},
      {"hidden",
       {800, 600, 10, 10, 10, 10, false, false},
       {{"one", {0, 0}, {1920, 1080}, 1}},
       kAllStateFlags,
       {"decorations on", "move 10,10", "size 800x600", "fullscreen off"}},
      {"only size and place",
       {1000, 700, 0, 0, 200, 150, true},
       {{"one", {0, 0}, {1920, 1080}, 1}},
       kStateSize | kStatePosition,
       {"move 200,150", "size 1000x700"}},
      {"no flags", kSampleState, {{"one", {0, 0}, {1920, 1080}, 1}}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeWindow window;
    window.monitors = c.monitors;
    apply_saved_state(window, c.saved, c.flags);
    EXPECT_EQ(window.calls, c.calls);
  }
}

TEST(Restore, UpdateKeepsTheLastNormalSizeAndPlace) {
  // Size and place are taken from the window only in the normal row, where the fake's 1280x820 at
  // 100,50 replaces them. The maximized row changes nothing but its flag, and prev_x and prev_y
  // stay 180,140 throughout.
  const WindowState before{1000, 700, 200, 150, 180, 140};
  struct Case {
    const char* what;
    bool maximized, minimized;
    WindowState after;
  } cases[] = {
      {"normal", false, false, {1280, 820, 100, 50, 180, 140}},
      {"maximized", true, false, {1000, 700, 200, 150, 180, 140, true}},
      {"minimized", false, true, {1000, 700, 200, 150, 180, 140}},
  };
  for (const auto& c : cases) {
    FakeWindow window;
    // The visible member is read from the window too, so the fake has to be shown to match the
    // expected rows, which leave it at its default of true.
    window.visible = true;
    window.maximized = c.maximized;
    window.minimized = c.minimized;
    WindowState s = before;
    update_window_state(s, window, kAllStateFlags);
    EXPECT_EQ(s, c.after) << c.what;
  }
}

// A data folder in a temporary home, removed afterwards.
struct TempHome {
  // The test's name keeps the folders of different tests apart. There is a current test only while
  // one is running, so this struct cannot be built at global scope.
  fs::path root =
      fs::temp_directory_path() / ("kithra-ws-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                   "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Clears what an interrupted run may have left, but creates nothing, so a test can check that
  // the folder appears only with the save.
  TempHome() { fs::remove_all(root); }
  ~TempHome() { fs::remove_all(root); }
  EnvLookup env() const {
    // The path is captured by value, so the lookup does not depend on this object's address. Every
    // other variable reads as unset, which keeps the real environment out of the tests.
    return [data = (root / "data").string()](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "XDG_DATA_HOME") return data;
      return std::nullopt;
    };
  }
  fs::path file() const { return root / "data" / "com.brenmoor.kithra" / ".window-state.json"; }
  void write(std::string_view text) const {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << text;
  }
  std::string read() const {
    // Binary mode on both sides keeps byte comparisons exact. A file that does not exist reads as
    // an empty string.
    std::ifstream in(file(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// Member order matters: the service is built from home and windows, so both come before it, and
// the folder is removed last. The callback captures this, so a Service must not be copied or
// moved.
struct Service {
  TempHome home;
  WindowDirectory windows;
  WindowStateService service{home.env(), windows};
  FakeWindow window;

  // The window reports its events to the service, as the shell wires it.
  Service() {
    window.reports = [this](const WindowEvent& e) { service.window_event("main", window, e); };
  }
  // Returns a copy, so a later event does not change it. An entry must exist already, from a
  // loaded file or from window_ready.
  WindowState entry() { return service.cache().at("main"); }
};

TEST(WindowStateService, FirstStartRecordsTheWindowAndWritesTheFileAtExit) {
  Service s;
  s.service.load();
  EXPECT_TRUE(s.service.cache().empty());
  s.service.window_ready("main", s.window);
  EXPECT_EQ(s.window.calls, (std::vector<std::string>{"show", "focus"}));
  // The entry is taken before the window is shown, hence visible is false although show was
  // called. No earlier place is known, so prev_x and prev_y are 0.
  EXPECT_EQ(s.entry(), (WindowState{1280, 820, 100, 50, 0, 0, false, false, true, false}));

  ASSERT_FALSE(fs::exists(s.home.file().parent_path()));
  ASSERT_TRUE(s.service.save(kAllStateFlags));  // the window is gone by exit: its entry is as it was left
  EXPECT_EQ(s.home.read(), serialize_window_states({{"main", s.entry()}}));
}

TEST(WindowStateService, AFaultyFileIsIgnoredAndOverwritten) {
  for (std::string_view text :
       {std::string_view("{\"main\": {\"width\": 900}}"), std::string_view("garbage"), std::string_view("")}) {
    Service s;
    s.home.write(text);
    s.service.load();
    EXPECT_TRUE(s.service.cache().empty());
    EXPECT_EQ(s.home.read(), text) << "left as it is until the save";
    s.service.window_ready("main", s.window);
    // The width of 900 in the first text must not reach the window: one incomplete entry discards
    // the file, and the window keeps its own size.
    EXPECT_EQ(s.window.size, (PhysicalSize{1280, 820}));
    ASSERT_TRUE(s.service.save(kAllStateFlags));
    EXPECT_TRUE(parse_window_states(s.home.read()));
  }
}

// Restoring moves and resizes the window, and the fake reports that back to the service. Taken for
// the user's doing, the move to 200,150 would overwrite the saved x and y of 0,0, so the entry has
// to come out unchanged.
TEST(WindowStateService, MovesAndResizesThatTheRestoreCausesAreNotRecorded) {
  Service s;
  s.home.write(serialize_window_states({{"main", {1000, 700, 0, 0, 200, 150, true}}}));
  s.service.load();
  s.service.window_ready("main", s.window);
  EXPECT_TRUE(s.window.maximized);
  EXPECT_EQ(s.entry(), (WindowState{1000, 700, 0, 0, 200, 150, true}));
}

// A move shifts the old place into prev_x and prev_y before storing the new one: from 100 to 300
// leaves prev_x at 100. The move to 0,0 while maximized then leaves 300,200 there, the place a
// restore of a maximized window uses. Moves and resizes do not refresh the flags, so maximized
// stays false in the entry.
TEST(WindowStateService, TracksMovesAndResizesOfANormalWindowOnly) {
  Service s;
  s.service.window_ready("main", s.window);
  const auto moved = [&](int32_t x, int32_t y) {
    s.service.window_event("main", s.window, {.kind = WindowEvent::Kind::Moved, .position = {x, y}});
  };
  const auto resized = [&](uint32_t w, uint32_t h) {
    s.service.window_event("main", s.window, {.kind = WindowEvent::Kind::Resized, .size = {w, h}});
  };
  moved(300, 200);
  resized(1100, 750);
  EXPECT_EQ(s.entry().x, 300);
  EXPECT_EQ(s.entry().prev_x, 100);
  EXPECT_EQ(s.entry().width, 1100u);

  s.window.maximized = true;  // a maximized window still records where it went; its size stays
  moved(0, 0);
  resized(1920, 1080);
  // (read before the window was first shown: not visible yet)
  EXPECT_EQ(s.entry(), (WindowState{1100, 750, 0, 0, 300, 200, false, false}));

  s.window.maximized = false;
  s.window.minimized = true;  // minimized: nothing
  moved(-32000, -32000);
  resized(160, 28);
  EXPECT_EQ(s.entry(), (WindowState{1100, 750, 0, 0, 300, 200, false, false}));
}

TEST(WindowStateService, MinimizedAtCloseKeepsTheLastNormalState) {
  Service s;
  s.service.window_ready("main", s.window);
  // Setting the fake's members sends no event, so the move and resize are reported by hand below.
  // Both are needed: the members are what the service reads at close, the events are what it
  // records meanwhile.
  s.window.position = {400, 300};
  s.window.size = {1000, 700};
  s.service.window_event("main", s.window, {.kind = WindowEvent::Kind::Moved, .position = {400, 300}});
  s.service.window_event("main", s.window, {.kind = WindowEvent::Kind::Resized, .size = {1000, 700}});
  s.window.minimized = true;
  s.window.position = {-32000, -32000};
  s.window.size = {160, 28};
  // The close request refreshes the flags, so visible turns true now that the window has been
  // shown, but a minimized window's size and place are not taken.
  s.service.window_event("main", s.window, {.kind = WindowEvent::Kind::CloseRequested});
  EXPECT_EQ(s.entry(), (WindowState{1000, 700, 400, 300, 100, 50, false, true}));
}

TEST(WindowStateService, Commands) {
  Service s;
  CommandRouter router("kithra://localhost");
  s.service.add_commands(router);
  // The answer is returned as soon as dispatch does, so the handlers have to reply before it
  // returns; otherwise the placeholder text stays and the checks fail.
  const auto call = [&](const char* command, std::string payload) {
    InvokeResponse answer{false, false, "<no answer>"};
    router.dispatch({.command = command,
                     .window_label = "main",
                     .webview_label = "main",
                     .origin = "kithra://localhost",
                     .payload = std::move(payload)},
                    [&](InvokeResponse r) { answer = std::move(r); });
    return answer;
  };
  EXPECT_EQ(call("plugin:window-state|filename", "{}").body, R"(".window-state.json")");

  auto bad_bits = call("plugin:window-state|save_window_state", R"({"flags": 64})");
  EXPECT_FALSE(bad_bits.ok);
  EXPECT_EQ(bad_bits.body, R"("Invalid state flags bits: 64")");
  // Flags are checked before anything is written, so a refused save leaves no file behind.
  EXPECT_FALSE(fs::exists(s.home.file()));

  auto missing = call("plugin:window-state|restore_state", R"({"label": "settings", "flags": 63})");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.body, R"("Couldn't find window with label: settings")");

  // From here on the directory knows the window, so commands can reach it by label. The new
  // position is set without an event, yet the file gets x 10, because a save first reads the
  // listed windows afresh.
  s.windows.add(s.window);
  s.service.window_ready("main", s.window);
  s.window.position = {10, 20};
  auto saved = call("plugin:window-state|save_window_state", R"({"flags": 63})");
  EXPECT_TRUE(saved.ok) << saved.body;
  EXPECT_EQ(saved.body, "null");
  auto file = parse_window_states(s.home.read());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->at("main").x, 10);

  // Drops the calls window_ready made, so that only the restore is compared. Flag 2 alone covers
  // the place, hence a single move to the 10,20 just saved, with no resize, show or focus.
  s.window.calls.clear();
  auto restored = call("plugin:window-state|restore_state", R"({"label": "main", "flags": 2})");
  EXPECT_TRUE(restored.ok) << restored.body;
  EXPECT_EQ(s.window.calls, (std::vector<std::string>{"move 10,20"}));
}

}  // namespace
}  // namespace kithra
