/*
 * Tests the two ways a page's command reaches the host: as an HTTP request handled by
 * HttpTransport, and as JSON text read by parse_channel_message. The HTTP tests go through a
 * CommandRouter with a small permission table and compare both the answer and the list of commands
 * that ran. Refusals come in two kinds: a request the transport rejects gets an HTTP error status
 * and no Kithra-Invoke-Status, while one the router rejects gets status 200 with that header set
 * to error. The last tests cover table rows and compression, which a page has to ask for by
 * header.
 */
#include <gtest/gtest.h>

#include <array>

#include "core/ipc/channel_message.h"
#include "core/ipc/gzip.h"
#include "core/ipc/http_transport.h"

namespace kithra {
namespace {

constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
constexpr const char* kOrigin = "kithra://localhost";

constexpr std::array<std::string_view, 1> kMain{"main"};
// Covers the host's own pages in the window main. The empty webviews list does not shut out the
// webview main, as the accepted requests below show.
constexpr std::array<CommandGrant, 1> kGrant{CommandGrant{.local = true, .windows = kMain, .webviews = {}}};
// Both commands are permitted, but Harness registers a handler for echo alone. That keeps "not
// found" apart from "not allowed".
constexpr std::array<AllowedCommand, 2> kEntries{AllowedCommand{"plugin:test|echo", kGrant},
                                                 AllowedCommand{"plugin:test|unanswered", kGrant}};
constexpr AllowedCommandTable kTestTable{kEntries};

struct Harness {
  CommandRouter router{kOrigin, kTestTable};
  // A copy of each request that got as far as the handler; empty means it was stopped before.
  std::vector<InvokeRequest> ran;
  Harness() {
    // The handler holds on to this, so a Harness must stay where it was built and not be copied or
    // moved.
    router.add("plugin:test|echo", [this](const InvokeRequest& r, const Responder& respond) {
      ran.push_back(r);
      respond(InvokeResponse::success(r.payload));
    });
  }
  // The transport and the answer are locals, so this relies on the answer coming before handle
  // returns. A status of -1 would show that none came.
  HttpAnswer send(const HttpRequest& request) {
    HttpTransport transport(router, kKey, {.origin = kOrigin});
    HttpAnswer answer{-1, {}, {}};
    transport.handle(request, [&](HttpAnswer a) { answer = std::move(a); });
    return answer;
  }
};

// Compares names exactly, case included. The marker for a missing header differs from an empty
// value, so tests can tell the two apart.
std::string header(const HttpAnswer& a, std::string_view name) {
  for (const auto& [k, v] : a.headers) {
    if (k == name) return v;
  }
  return "<none>";
}

// A request that passes every check; the other tests change one thing in it. The path is the
// command percent-encoded, with %3A for the colon and %7C for the bar. The error number is the
// largest that fits 32 unsigned bits, which a parser using a signed 32-bit type would refuse.
HttpRequest valid(std::string path = "/plugin%3Atest%7Cecho") {
  return {.method = "POST",
          .path = std::move(path),
          .headers = {{"origin", kOrigin},
                      {"Content-Type", "application/json"},
                      {"Kithra-Callback", "123"},
                      {"Kithra-Error", "4294967295"},
                      {"Kithra-Invoke-Key", kKey}},
          .body = R"({"a":1})"};
}

// The name must be spelled as in valid(), since another case would remove nothing and the test
// would send an intact request.
HttpRequest without(std::string_view name) {
  auto r = valid();
  std::erase_if(r.headers, [&](const auto& h) { return h.first == name; });
  return r;
}

// Removes the old header first, so the request carries the name once and not two values for it.
HttpRequest with(std::string_view name, std::string value) {
  auto r = without(name);
  r.headers.emplace_back(std::string(name), std::move(value));
  return r;
}

TEST(HttpTransport, RunsAValidCommandThroughTheRouter) {
  Harness h;
  auto a = h.send(valid());
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(header(a, "Kithra-Invoke-Status"), "ok");
  EXPECT_EQ(header(a, "Content-Type"), "application/json");
  EXPECT_EQ(header(a, "Access-Control-Allow-Origin"), kOrigin);
  EXPECT_EQ(a.body, R"({"a":1})");
  ASSERT_EQ(h.ran.size(), 1u);
  EXPECT_EQ(h.ran[0].command, "plugin:test|echo");
  // send names no window, and a request handled without a label counts as coming from main.
  EXPECT_EQ(h.ran[0].window_label, "main");
}

TEST(HttpTransport, AllowedButUnansweredCommandIsAnsweredNotFound) {
  Harness h;
  auto a = h.send(valid("/plugin%3Atest%7Cunanswered"));
  EXPECT_EQ(header(a, "Kithra-Invoke-Status"), "error");
  EXPECT_EQ(a.body, R"("Command plugin:test|unanswered not found")");
}

// The Origin the engine sent is what the permission check sees: a page from anywhere else is
// answered with the refusal and runs nothing, even when it holds the invoke key.
TEST(HttpTransport, OtherOriginsAreRefusedByThePermissionCheck) {
  for (const char* origin : {"https://evil.example", "null", "kithra://localhost.evil", "http://127.0.0.1:1", ""}) {
    SCOPED_TRACE(origin);
    Harness h;
    auto a = h.send(with("origin", origin));
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(header(a, "Kithra-Invoke-Status"), "error");
    // The header names the host's origin and not the asking one, so under the CORS rules a browser
    // keeps the answer from a foreign page.
    EXPECT_EQ(header(a, "Access-Control-Allow-Origin"), kOrigin);
    EXPECT_EQ(a.body, R"("Command plugin:test|echo not allowed by ACL")");
    EXPECT_TRUE(h.ran.empty());
  }
}

// A page in another window of the host (a terms page, say) is answered for that window, not for
// `main`, even with the main page's invoke key and the host's own origin.
TEST(HttpTransport, RequestsFromAnotherWindowAreRefusedForThatWindow) {
  Harness h;
  HttpTransport transport(h.router, kKey, {.origin = kOrigin});
  HttpAnswer answer{-1, {}, {}};
  transport.handle(valid(), "page-1", [&](HttpAnswer a) { answer = std::move(a); });
  EXPECT_EQ(header(answer, "Kithra-Invoke-Status"), "error");
  EXPECT_EQ(answer.body, R"("Command plugin:test|echo not allowed by ACL")");
  EXPECT_TRUE(h.ran.empty());

  // The same request on the same transport now succeeds, so the window label alone made the
  // difference.
  transport.handle(valid(), "main", [&](HttpAnswer a) { answer = std::move(a); });
  EXPECT_EQ(header(answer, "Kithra-Invoke-Status"), "ok");
  ASSERT_EQ(h.ran.size(), 1u);
  EXPECT_EQ(h.ran[0].window_label, "main");
  EXPECT_EQ(h.ran[0].webview_label, "main");
}

TEST(HttpTransport, BinaryBodiesPassThrough) {
  Harness h;
  auto r = with("Content-Type", "application/octet-stream");
  // The length is given because the bytes begin with a zero, at which a plain C string would end.
  r.body = std::string("\x00\x01\xff", 3);
  h.send(r);
  ASSERT_EQ(h.ran.size(), 1u);
  EXPECT_TRUE(h.ran[0].binary);
  EXPECT_EQ(h.ran[0].payload, r.body);
}

TEST(HttpTransport, RefusalsRunNothing) {
  // Each request differs from valid() in one header, so the status and text point to the check
  // that stopped it: 403 for the key and the origin, 400 for the content type and the two numbers.
  // The key ending in X differs only in its last character, and 12a catches a parser that stops at
  // the first character that is not a digit.
  struct Case {
    const char* what;
    HttpRequest request;
    int status;
    const char* body;
  } cases[] = {
      {"no key", without("Kithra-Invoke-Key"), 403, "invalid invoke key"},
      {"wrong key", with("Kithra-Invoke-Key", "0123456789abcdef0123456789abcdeX"), 403, "invalid invoke key"},
      {"short key", with("Kithra-Invoke-Key", "0123"), 403, "invalid invoke key"},
      {"no origin", without("origin"), 403, "missing Origin header"},
      {"text body", with("Content-Type", "text/plain"), 400,
       "content type must be application/json or application/octet-stream"},
      {"no content type", without("Content-Type"), 400,
       "content type must be application/json or application/octet-stream"},
      {"callback not numeric", with("Kithra-Callback", "12a"), 400, "callback and error headers must hold numbers"},
      {"error header missing", without("Kithra-Error"), 400, "callback and error headers must hold numbers"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    auto a = h.send(c.request);
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.body, c.body);
    EXPECT_EQ(header(a, "Kithra-Invoke-Status"), "<none>");
    EXPECT_TRUE(h.ran.empty());
  }
  for (const char* method : {"GET", "PUT", "DELETE", "PATCH"}) {
    Harness h;
    auto r = valid();
    // The key, origin and body are still valid, so the method alone leads to the 405.
    r.method = method;
    auto a = h.send(r);
    EXPECT_EQ(a.status, 405) << method;
    EXPECT_EQ(a.body, "only POST and OPTIONS are allowed");
    EXPECT_TRUE(h.ran.empty());
  }
}

TEST(HttpTransport, PreflightIsAnsweredWithoutRunning) {
  Harness h;
  auto r = valid();
  // All the headers of a valid command are still there, so treating this as a command would run
  // echo and show up in the list.
  r.method = "OPTIONS";
  auto a = h.send(r);
  EXPECT_EQ(a.status, 204);
  EXPECT_EQ(header(a, "Access-Control-Allow-Methods"), "POST, OPTIONS");
  EXPECT_TRUE(h.ran.empty());
}

TEST(ChannelMessage, ParsesAndChecksTheKey) {
  PageIdentity page{.origin = kOrigin};
  auto ok = parse_channel_message(
      R"({"cmd":"plugin:test|echo","callback":1,"error":2,"payload":{"b":[1,2]},"options":{},"invokeKey":")" +
          std::string(kKey) + "\"}",
      kKey, page);
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->command, "plugin:test|echo");
  // The payload is handed on as JSON text, the same form in which the HTTP body arrives.
  EXPECT_EQ(ok->payload, R"({"b":[1,2]})");

  // A missing key and a wrong one give the same error. The last two cases carry the right key, so
  // they get past that check and fail on the missing command and on the callback that is not a
  // number.
  struct Case {
    const char* json;
    const char* error;
  } refused[] = {
      {"not json", "invalid message"},
      {R"({"cmd":"x","callback":1,"error":2})", "invalid invoke key"},
      {R"({"cmd":"x","callback":1,"error":2,"invokeKey":"nope"})", "invalid invoke key"},
      {R"({"callback":1,"error":2,"invokeKey":"0123456789abcdef0123456789abcdef"})", "invalid message"},
      {R"({"cmd":"x","callback":"a","error":2,"invokeKey":"0123456789abcdef0123456789abcdef"})",
       "callback and error must hold numbers"},
  };
  for (const auto& c : refused) {
    auto r = parse_channel_message(c.json, kKey, page);
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(ChannelMessage, Reply) {
  // A success body is already JSON and is put in as it stands, while failure text is quoted and
  // escaped. JSON has no form for raw bytes, so they travel as a list of numbers: 00 ff becomes
  // [0,255].
  EXPECT_EQ(channel_reply(InvokeResponse::success("[1]")), R"({"ok":true,"value":[1]})");
  EXPECT_EQ(channel_reply(InvokeResponse::failure("bad \"x\"")), R"({"ok":false,"value":"bad \"x\""})");
  EXPECT_EQ(channel_reply(InvokeResponse::bytes(std::string("\x00\xff", 2))), R"({"ok":true,"value":[0,255]})");
}

}  // namespace
}  // namespace kithra

namespace kithra {
namespace {

// A page that turns tables back into rows says so; the command learns it, and an answer that
// holds tables says so to the page.
TEST(HttpTransport, RowsTravelAsTablesOnlyToPagesThatTakeThem) {
  struct Case {
    const char* accepts;  // nullptr: no header
    // Whether the handler marks its answer as holding tables.
    bool answered_as_tables;
    // What the handler should find in the request's rows_as_tables.
    bool asked;
    const char* rows_header;
  } cases[] = {
      {"tables", true, true, "tables"},
      {"tables", false, true, "<none>"},
      {nullptr, false, false, "<none>"},
      {"objects", false, false, "<none>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accepts ? c.accepts : "no header");
    // Harness is not used here, since its echo handler has no way to mark an answer as tables.
    CommandRouter router{kOrigin, kTestTable};
    std::vector<InvokeRequest> ran;
    router.add("plugin:test|echo", [&](const InvokeRequest& r, const Responder& respond) {
      ran.push_back(r);
      auto answer = InvokeResponse::success(R"([{"columns":["n"],"rows":[[1]]}])");
      answer.rows_as_tables = c.answered_as_tables;
      respond(std::move(answer));
    });
    HttpTransport transport(router, kKey, {.origin = kOrigin});
    HttpAnswer answer{-1, {}, {}};
    transport.handle(c.accepts ? with("Kithra-Accept-Rows", c.accepts) : valid(),
                     [&](HttpAnswer a) { answer = std::move(a); });
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].rows_as_tables, c.asked);
    // The header follows the answer and not the request. In the second case the page takes tables
    // but the handler did not mark its answer, so the page must not be told to unpack any.
    EXPECT_EQ(header(answer, "Kithra-Rows"), c.rows_header);
  }
}

TEST(HttpTransport, LargeJsonAnswersTravelCompressedToPagesThatInflate) {
  // The body is 100002 bytes of almost one repeated character, so gzip brings it far below the
  // limit of 10000 checked further down.
  const std::string big = "[" + std::string(100000, '1') + "]";
  auto send = [](const std::string& body, bool accepts) {
    Harness h;
    HttpRequest r = valid();
    r.body = body;
    if (accepts) r.headers.emplace_back("Kithra-Accept-Encoding", "gzip");
    return h.send(r);
  };
  auto packed = send(big, true);
  EXPECT_EQ(header(packed, "Kithra-Encoding"), "gzip");
  EXPECT_LT(packed.body.size(), big.size() / 10);
  EXPECT_EQ(gzip_decompress(packed.body), big);
  // Without the header the page gets the same large body as it is.
  EXPECT_EQ(send(big, false).body, big);
  // An answer this short stays plain even for a page that accepts gzip, so asking alone does not
  // lead to compression.
  EXPECT_EQ(header(send("[1]", true), "Kithra-Encoding"), "<none>");
}

}  // namespace
}  // namespace kithra
