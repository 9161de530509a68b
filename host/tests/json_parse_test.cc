// Outside JSON: nesting is bounded, strings must be UTF-8, and every consumer answers a refusal.
#include <gtest/gtest.h>

#include "core/builtin/builtin_commands.h"
#include "core/ipc/channel_message.h"
#include "core/ipc/json_parse.h"
#include "core/window_state/window_state.h"
#include "sql_fixture.h"

namespace kithra {
namespace {

// Builds depth opening brackets, the inner text and as many closing brackets, so nested(2) gives
// [[1]]. The result is well-formed at each depth, which leaves the depth itself as the sole ground
// for a refusal.
std::string nested(size_t depth, const char* inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

// Each text is parsed into a fresh document. parse_json hands back an empty result on success and
// the reason otherwise, so the test negates it to compare with ok.
TEST(JsonParse, RefusesDeepNestingAndBadUtf8) {
  // The number cases sit on both sides of the largest double. 17976931348623157e292 has 17 digits
  // and equals 1.7976931348623157e308, which still fits, while 1.7976931348623159e308 rounds past
  // it and is refused.
  struct Case {
    std::string text;
    bool ok;
    std::string fault;  // start of the reason
  } cases[] = {
      {nested(kMaxJsonDepth), true, ""},
      {nested(kMaxJsonDepth + 1), false, "arrays and objects nest deeper than 128 levels"},
      {nested(150000), false, "arrays and objects nest deeper than 128 levels"},
      {std::string(150000, '{'), false, "arrays and objects nest deeper than 128 levels"},
      // Brackets inside strings, escaped quotes included, are text.
      {"[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]", true, ""},
      {"[\"\xff\"]", false, "Invalid encoding in string."},
      {R"(["\ud800"])", false, "The surrogate pair in string is invalid."},
      {R"(["\udc00"])", false, "a string holds a lone surrogate"},
      {R"(["a\\udc00", "\ud83d\ude00"])", true, ""},
      {"[1,", false, "Invalid value."},
      // Past the largest double, however it is written.
      {"[1e400]", false, "Number too big to be stored in double."},
      {"[21474811311111111111149670E295]", false, "Number too big to be stored in double. (at byte 1)"},
      {"[1.7976931348623157e308, 17976931348623157e292]", true, ""},
      {"[1.7976931348623159e308]", false, "Number too big to be stored in double."},
  };
  for (const auto& c : cases) {
    rapidjson::Document doc;
    auto fault = parse_json(doc, c.text);
    // The text is cut to 40 characters in the failure message because some cases are 150000
    // brackets long.
    EXPECT_EQ(!fault, c.ok) << c.text.substr(0, 40);
    if (fault) {
      // Comparing just the first c.fault.size() characters lets a case leave out the byte position
      // at the end of a reason. One case spells it out, "(at byte 1)", and so pins it as well.
      EXPECT_EQ(fault->substr(0, c.fault.size()), c.fault) << *fault;
    }
  }
}

TEST(JsonParse, EveryConsumerRefusesDeepJsonWithAClearAnswer) {
  const std::string deep = nested(150000);

  testing::BridgeFixture sql;
  // The nesting sits in the values argument, yet the error names `db`: the payload fails to parse
  // as a whole, before single arguments are looked at.
  auto answer = sql.execute("sqlite:kithra.db", "SELECT ?", deep);
  EXPECT_EQ(answer, "error: invalid args `db` for command `execute`: arrays and objects nest deeper than 128 levels");

  CommandRouter router{"kithra://localhost"};
  add_path_commands(router, process_env());
  // The reply starts out as a success, so the failure expected below can come only from the router
  // calling back, and doing so before dispatch returns.
  InvokeResponse reply{true, false, ""};
  router.dispatch({.command = "plugin:path|basename",
                   .window_label = "main",
                   .webview_label = "main",
                   .origin = "kithra://localhost",
                   .payload = R"({"path":)" + deep + "}"},
                  [&](InvokeResponse r) { reply = std::move(r); });
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.body,
            R"("plugin:path|basename takes an object of arguments: arrays and objects nest deeper than 128 levels")");
  // The byte c3 opens a two-byte UTF-8 sequence, but 28 is a plain "(" and cannot continue it.
  router.dispatch({.command = "plugin:path|basename",
                   .window_label = "main",
                   .webview_label = "main",
                   .origin = "kithra://localhost",
                   .payload = "{\"path\":\"/a/\xc3\x28\"}"},
                  [&](InvokeResponse r) { reply = std::move(r); });
  EXPECT_FALSE(reply.ok);
  // The reply was already a failure after the first dispatch, so it is this text that shows the
  // second one was answered too.
  EXPECT_NE(reply.body.find("Invalid encoding in string."), std::string::npos) << reply.body;

  auto message = parse_channel_message(R"({"cmd":"x","callback":1,"error":2,"payload":)" + deep + "}",
                                       "0123456789abcdef0123456789abcdef", PageIdentity{});
  ASSERT_FALSE(message);
  // A channel message is refused with one fixed text, without the parser's reason that the other
  // two consumers pass on.
  EXPECT_EQ(message.error(), "invalid message");

  EXPECT_FALSE(parse_window_states(R"({"main":)" + deep + "}"));
}

}  // namespace
}  // namespace kithra
