/*
 * Drives the CardDAV commands through a CommandRouter, with a fetcher that records requests
 * instead of sending them. The parameterized suite checks how dav_origin reduces a URL to its
 * origin or refuses it. The Relay tests dispatch JSON payloads and look at both the answer and the
 * list of requests that reached the fetcher, so an unchanged list shows that a refusal came before
 * the fetch. State carries over within a test: the server connected last decides what a later
 * request may reach.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "core/carddav/carddav_commands.h"
#include "core/carddav/dav_request_check.h"

namespace kithra {
namespace {

struct OriginCase {
  std::string url;
  std::string origin;  // empty: refused
};

class DavOrigin : public testing::TestWithParam<OriginCase> {};

TEST_P(DavOrigin, IsReadOrRefused) {
  auto origin = dav_origin(GetParam().url);
  if (GetParam().origin.empty()) {
    EXPECT_FALSE(origin) << GetParam().url;
  } else {
    ASSERT_TRUE(origin) << origin.error();
    EXPECT_EQ(*origin, GetParam().origin);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Urls, DavOrigin,
    testing::Values(OriginCase{"https://dav.example.com/u/book/", "https://dav.example.com"},
                    OriginCase{"HTTPS://DAV.Example.com:443/x", "https://dav.example.com"},
                    OriginCase{"https://dav.example.com:8443", "https://dav.example.com:8443"},
                    OriginCase{"http://127.0.0.1:5232/ana/", "http://127.0.0.1:5232"},
                    OriginCase{"http://localhost/", "http://localhost"},
                    OriginCase{"http://[::1]:5232/", "http://[::1]:5232"}, OriginCase{"http://dav.example.com/", ""},
                    OriginCase{"http://127.0.0.1.example.com/", ""}, OriginCase{"http://127.0.0.256/", ""},
                    OriginCase{"http://10.0.0.2:5232/", ""}, OriginCase{"https://user:pw@dav.example.com/", ""},
                    OriginCase{"ftp://dav.example.com/", ""}, OriginCase{"https://dav.example.com:x/", ""},
                    OriginCase{"dav.example.com", ""}, OriginCase{"file:///etc/passwd", ""}));

// Records the requests that would leave, and answers each with 207.
struct RecordingFetcher final : DavFetcher {
  // Not owned. It points to the list in Relay, so a test can still read the record after the
  // commands have taken the fetcher.
  std::vector<DavHttpRequest>* sent;
  explicit RecordingFetcher(std::vector<DavHttpRequest>* s) : sent(s) {}
  Result<DavHttpReply> fetch(const DavHttpRequest& request) override {
    sent->push_back(request);
    // Plays a server that gives no answer. The request is recorded first, so it still counts in
    // the list.
    if (request.url.ends_with("/down")) return Error{std::string(kDavNotFound)};
    return DavHttpReply{.status = 207, .url = request.url, .etag = "\"e1\"", .body = "<multistatus/>"};
  }
};

struct Relay {
  // Declared before the commands because members are destroyed in reverse order: the list has to
  // outlive the fetcher that writes to it.
  std::vector<DavHttpRequest> sent;
  CommandRouter router{"kithra://localhost"};
  CardDavCommands commands{std::make_unique<RecordingFetcher>(&sent)};
  Relay() { commands.add_commands(router); }
  // Turns the callback of dispatch into a return value by waiting on a promise. A command that
  // never answered would hang the test here, and a second answer would make set_value throw.
  InvokeResponse call(const std::string& command, std::string payload) {
    std::promise<InvokeResponse> answer;
    auto got = answer.get_future();
    router.dispatch({.command = "plugin:carddav|" + command,
                     .window_label = "main",
                     .webview_label = "main",
                     .origin = "kithra://localhost",
                     .payload = std::move(payload)},
                    [&answer](InvokeResponse r) { answer.set_value(std::move(r)); });
    return got.get();
  }
};

TEST(CardDavRelay, SendsOnlyCheckedRequestsToTheConnectedServer) {
  Relay relay;
  const std::string propfind =
      R"({"method":"PROPFIND","url":"https://dav.example.com/u/","headers":{"Depth":"0","Authorization":"Basic eA=="},"body":"<x/>"})";
  // Before connecting, nothing leaves.
  EXPECT_FALSE(relay.call("request", propfind).ok);
  ASSERT_TRUE(relay.call("connect", R"({"server":"https://dav.example.com/"})").ok);
  auto answer = relay.call("request", propfind);
  ASSERT_TRUE(answer.ok) << answer.body;
  // The fetcher sets neither location nor content type, and the page gets null for them. The
  // quotes inside the etag arrive escaped.
  EXPECT_EQ(answer.body, R"({"status":207,"url":"https://dav.example.com/u/","etag":"\"e1\"","location":null,)"
                         R"("contentType":null,"body":"<multistatus/>"})");
  ASSERT_EQ(relay.sent.size(), 1u);
  EXPECT_EQ(relay.sent[0].method, "PROPFIND");
  EXPECT_EQ(relay.sent[0].headers.size(), 2u);
  EXPECT_TRUE(relay.sent[0].has_body);

  // Each payload breaks one rule while dav.example.com is connected: another host, a method or
  // header that is not accepted, a line break inside a header value, a header value or body that
  // is not a string, or http in place of https.
  const std::vector<std::string> refused{
      R"({"method":"PROPFIND","url":"https://other.example.com/u/"})",
      R"({"method":"POST","url":"https://dav.example.com/u/"})",
      R"({"method":"GET","url":"https://dav.example.com/u/","headers":{"Cookie":"a=b"}})",
      R"({"method":"GET","url":"https://dav.example.com/u/","headers":{"Depth":"0\r\nX: y"}})",
      R"({"method":"GET","url":"https://dav.example.com/u/","headers":{"Depth":1}})",
      R"({"method":"GET","url":"http://dav.example.com/u/"})",
      R"({"method":"PUT","url":"https://dav.example.com/u/a.vcf","body":7})",
  };
  for (const auto& payload : refused) EXPECT_FALSE(relay.call("request", payload).ok) << payload;
  // Still the one PROPFIND from above, so none of the refused payloads got as far as the fetcher.
  EXPECT_EQ(relay.sent.size(), 1u);

  // Plain http to another machine cannot even be connected.
  EXPECT_FALSE(relay.call("connect", R"({"server":"http://dav.example.com/"})").ok);
  // A new connection replaces the old one.
  ASSERT_TRUE(relay.call("connect", R"({"server":"http://127.0.0.1:5232"})").ok);
  // The same payload succeeded earlier; its URL now belongs to the server that was replaced.
  EXPECT_FALSE(relay.call("request", propfind).ok);
  auto down = relay.call("request", R"({"method":"GET","url":"http://127.0.0.1:5232/down"})");
  EXPECT_FALSE(down.ok);
  EXPECT_EQ(down.body, "\"notfound\"");
}

TEST(CardDavRelay, ReachAnswersOnlyTheStatusOrWhyNothingAnswered) {
  Relay relay;
  // Any server, without connecting to it and without touching the connected one.
  auto answer = relay.call("reach", R"({"url":"https://cloud.example.org/auth/v1/health"})");
  ASSERT_TRUE(answer.ok) << answer.body;
  // The fetcher also returned an etag and a body, and neither may show up here.
  EXPECT_EQ(answer.body, R"({"status":207})");
  ASSERT_EQ(relay.sent.size(), 1u);
  EXPECT_EQ(relay.sent[0].method, "GET");
  EXPECT_TRUE(relay.sent[0].headers.empty());
  // Reaching a server does not connect it, so a request to the same host is still refused.
  EXPECT_FALSE(relay.call("request", R"({"method":"GET","url":"https://cloud.example.org/"})").ok);

  auto down = relay.call("reach", R"({"url":"http://127.0.0.1:1/down"})");
  EXPECT_FALSE(down.ok);
  EXPECT_EQ(down.body, "\"notfound\"");
  for (const char* payload : {R"({"url":"http://cloud.example.org/"})", R"({"url":"file:///etc/passwd"})",
                              R"({"url":"https://u:p@cloud.example.org/"})", R"({"url":7})", R"({})"}) {
    EXPECT_FALSE(relay.call("reach", payload).ok) << payload;
  }
  // The health check and the failed /down call make two; the refused payloads added nothing.
  EXPECT_EQ(relay.sent.size(), 2u);
}

}  // namespace
}  // namespace kithra
