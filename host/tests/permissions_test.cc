/*
 * Checks who may call which command. The first test walks the table of allowed commands; the
 * others send requests through a router and read the answer. A request passes the permission check
 * on its key, window label and origin before a handler is looked up, so "not allowed by ACL" means
 * it stopped at the check and "not found" means it got past the check with no handler registered.
 * Several tests use that difference instead of registering a handler.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/ipc/command_router.h"
#include "core/ipc/permissions.h"

namespace kithra {
namespace {

// The origin the routers are built with and the one requests carry by default; the two have to
// agree for a request to count as local.
constexpr const char* kLocal = "kithra://localhost";

// Relies on the router answering before dispatch returns. If it did not, the "<no answer>"
// placeholder would come back and fail the comparison with the expected body.
InvokeResponse send(const CommandRouter& router, const InvokeRequest& request) {
  InvokeResponse answer{false, false, "<no answer>"};
  router.dispatch(request, [&](InvokeResponse r) { answer = std::move(r); });
  return answer;
}

// The baseline request: right window, right origin, empty arguments. Tests change one property of
// it at a time, so a refusal can be traced to that property.
InvokeRequest from_main(std::string command) {
  return {.command = std::move(command),
          .window_label = "main",
          .webview_label = "main",
          .origin = kLocal,
          .payload = "{}"};
}

TEST(AllowedCommandTable, HoldsTheGrantedKeysInOrderEachWithOneGrantToMain) {
  const auto entries = allowed_commands().entries();
  // 99 of the shell and its two services, the credential store's 3, the drag regions' move, the
  // 4 commands for files the user picks in a dialog, the one notification, and the address book
  // relay's connect and request
  ASSERT_EQ(entries.size(), 111u);
  std::map<std::string, int> per_group;
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    if (i > 0) {
      // Strictly less than the key before it rules out both a wrong order and a repeated key in
      // one comparison.
      EXPECT_LT(entries[i - 1].key, e.key) << "not sorted or doubled at " << e.key;
    }
    ASSERT_TRUE(e.key.starts_with("plugin:")) << e.key;
    const auto bar = e.key.find('|');
    ASSERT_NE(bar, std::string_view::npos) << e.key;
    // The group name lies between the 7 characters of "plugin:" and the bar. In "plugin:sql|load"
    // the bar is at 10, so substr(7, 3) gives "sql".
    ++per_group[std::string(e.key.substr(7, bar - 7))];
    ASSERT_EQ(e.grants.size(), 1u) << e.key;
    EXPECT_TRUE(e.grants[0].local);
    ASSERT_EQ(e.grants[0].windows.size(), 1u);
    EXPECT_EQ(e.grants[0].windows[0], "main");
    // An empty webview list goes with a grant that names its window, so the window label is what
    // decides.
    EXPECT_TRUE(e.grants[0].webviews.empty());
    // Compares addresses: a lookup has to return the table's own entry, not a copy and not a
    // neighbour.
    EXPECT_EQ(allowed_commands().find(e.key), &e);
  }
  // These counts add up to the 111 asserted above. A command added to the table needs both numbers
  // changed, and a new group needs its own line.
  const std::map<std::string, int> expected{
      {"sql", 4},     {"window-state", 3}, {"app", 8},         {"event", 4},     {"image", 5},
      {"menu", 22},   {"notification", 1}, {"path", 8},        {"resources", 1}, {"tray", 12},
      {"webview", 4}, {"window", 29},      {"credentials", 3}, {"files", 4},     {"carddav", 3},
  };
  EXPECT_EQ(per_group, expected);
}

TEST(Permissions, DecidesBeforeAnyHandlerRuns) {
  CommandRouter router(kLocal);
  // Counts handler runs. Both handlers capture it by reference, and it is set back to 0 before
  // each case, so a case expects 0 or 1 whatever ran earlier.
  int ran = 0;
  router.add("plugin:sql|execute", [&](const InvokeRequest&, const Responder& respond) {
    ++ran;
    respond(InvokeResponse::success("[1,2]"));
  });
  // A handler for a key the table does not hold never runs either.
  router.add("plugin:fs|read_file", [&](const InvokeRequest&, const Responder& respond) {
    ++ran;
    respond(InvokeResponse::success("\"secret\""));
  });

  struct Case {
    const char* what;
    InvokeRequest request;
    bool ok;
    std::string body;
    int runs;
  };
  // Takes the request by value, applies the change and returns the copy, which lets a case state
  // its one difference from the baseline inline.
  auto with = [](InvokeRequest r, auto change) {
    change(r);
    return r;
  };
  // Keys are compared exactly as sent: other letter case or a trailing space is refused, and the
  // answer repeats the key unchanged, with quotes escaped for JSON. The channel fetch command gets
  // "not found" even from window "other", which shows that the window check does not apply to it.
  const Case cases[] = {
      {"allowed", from_main("plugin:sql|execute"), true, "[1,2]", 1},
      {"other window",
       with(from_main("plugin:sql|execute"), [](auto& r) { r.window_label = r.webview_label = "settings"; }), false,
       R"("Command plugin:sql|execute not allowed by ACL")", 0},
      {"window label only resembling main",
       with(from_main("plugin:sql|execute"), [](auto& r) { r.window_label = r.webview_label = "main2"; }), false,
       R"("Command plugin:sql|execute not allowed by ACL")", 0},
      {"remote page", with(from_main("plugin:sql|execute"), [](auto& r) { r.origin = "https://example.com"; }), false,
       R"("Command plugin:sql|execute not allowed by ACL")", 0},
      {"frame with an opaque origin", with(from_main("plugin:sql|execute"), [](auto& r) { r.origin = "null"; }), false,
       R"("Command plugin:sql|execute not allowed by ACL")", 0},
      {"look-alike origin",
       with(from_main("plugin:sql|execute"), [](auto& r) { r.origin = "kithra://localhost.example"; }), false,
       R"("Command plugin:sql|execute not allowed by ACL")", 0},
      {"no origin", with(from_main("plugin:sql|execute"), [](auto& r) { r.origin = ""; }), false,
       R"("Command plugin:sql|execute not allowed by ACL")", 0},
      {"made-up key with a handler", from_main("plugin:fs|read_file"), false,
       R"("Command plugin:fs|read_file not allowed by ACL")", 0},
      {"made-up window command", from_main("plugin:window|close"), false,
       R"("Command plugin:window|close not allowed by ACL")", 0},
      {"the key as sent", from_main("plugin:SQL|execute "), false,
       R"("Command plugin:SQL|execute  not allowed by ACL")", 0},
      {"a key with quotes", from_main(R"(plugin:x|"y")"), false, R"("Command plugin:x|\"y\" not allowed by ACL")", 0},
      {"allowed but unanswered", from_main("plugin:tray|new"), false, R"("Command plugin:tray|new not found")", 0},
      {"allowed but unanswered service", from_main("plugin:sql|load"), false, R"("Command plugin:sql|load not found")",
       0},
      {"channel data is exempt",
       with(from_main(std::string(kChannelFetchCommand)), [](auto& r) { r.window_label = "other"; }), false,
       R"("Command plugin:__kithra_channel__|fetch not found")", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ran = 0;
    auto answer = send(router, c.request);
    EXPECT_EQ(answer.ok, c.ok);
    EXPECT_EQ(answer.body, c.body);
    // Checked besides the body because a handler that ran and whose answer was then replaced by a
    // refusal would already have had its effect.
    EXPECT_EQ(ran, c.runs);
  }
}

// The page's drag regions move the main window; no other window and no other page may.
TEST(Permissions, WindowDragIsGrantedToTheMainWindowOnly) {
  CommandRouter router(kLocal);
  int drags = 0;
  router.add("plugin:window|start_dragging", [&](const InvokeRequest&, const Responder& respond) {
    ++drags;
    respond(InvokeResponse::success("null"));
  });
  // Sets the window and webview labels together, as for a window whose single view shares its
  // name.
  auto from = [](std::string window, std::string origin) {
    auto r = from_main("plugin:window|start_dragging");
    r.window_label = r.webview_label = std::move(window);
    r.origin = std::move(origin);
    return r;
  };
  struct Case {
    const char* what;
    InvokeRequest request;
    std::string body;
    int drags;
  } const cases[] = {
      {"main", from("main", kLocal), "null", 1},
      {"a page window", from("page-1", kLocal), R"("Command plugin:window|start_dragging not allowed by ACL")", 0},
      {"another origin in main", from("main", "https://example.com"),
       R"("Command plugin:window|start_dragging not allowed by ACL")", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    drags = 0;
    // On a refusal the body is the ACL text, on success the handler's "null", so the body alone
    // tells the two apart.
    EXPECT_EQ(send(router, c.request).body, c.body);
    EXPECT_EQ(drags, c.drags);
  }
}

TEST(Permissions, LocalMeansTheOriginTheHostServesFrom) {
  // This router serves from a local port, so the app scheme's origin is foreign to it.
  CommandRouter served("http://127.0.0.1:4100");
  auto request = from_main("plugin:tray|new");
  request.origin = "http://127.0.0.1:4100";
  // No handler is registered here; "not found" is the sign that the origin was accepted.
  EXPECT_EQ(send(served, request).body, R"("Command plugin:tray|new not found")");
  request.origin = "kithra://localhost";
  EXPECT_EQ(send(served, request).body, R"("Command plugin:tray|new not allowed by ACL")");
  // One port higher on the same host is a different origin.
  request.origin = "http://127.0.0.1:4101";
  EXPECT_EQ(send(served, request).body, R"("Command plugin:tray|new not allowed by ACL")");
}

// A star stands for any run of characters, the empty one included, and a question mark for exactly
// one: "ma?n" takes "main" but not "man". The pattern has to cover the whole text, so "main" does
// not match "main2".
TEST(Permissions, GlobPatterns) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"main", "main", true}, {"main", "main2", false}, {"main", "mai", false}, {"main", "", false},
      {"*", "", true},        {"*", "anything", true},  {"m*n", "main", true},  {"m*n", "mains", false},
      {"ma?n", "main", true}, {"ma?n", "man", false},   {"*-*", "a-b-c", true}, {"*x", "abc", false},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

}  // namespace
}  // namespace kithra
