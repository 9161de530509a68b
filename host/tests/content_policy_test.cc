/*
 * Checks the text handling behind the page's Content-Security-Policy: reading it from the meta
 * tag, turning it into a response header, adding a nonce, and admitting a server named in the
 * page's URL. The functions take and give plain strings, so tables of input and expected output
 * cover the details. The last test chains them: policy_header builds the header,
 * admit_chosen_server edits header and page in place, and built_policy reads the page back to show
 * that both agree.
 */
#include "core/assets/content_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kithra {
namespace {

// The page as the interface's build writes it, and the ways a hand-written page may put it.
TEST(ContentPolicy, IsReadFromTheEntryPagesMetaTag) {
  struct Case {
    std::string html;
    std::string policy;
  };
  // Tag names, attribute names and the http-equiv value match in either case and with blanks
  // around them, the attributes may come in either order, and entities are decoded, so &#39;
  // becomes a single quote. An empty result covers a page with no such tag, a longer tag name such
  // as metadata, an unterminated quote and a missing content attribute.
  const std::vector<Case> cases{
      {R"(<!doctype html><html><head><meta http-equiv="Content-Security-Policy" content="default-src &#39;none&#39;; )"
       R"(connect-src &#39;self&#39; http://127.0.0.1:54321"><meta charset="UTF-8" />)",
       "default-src 'none'; connect-src 'self' http://127.0.0.1:54321"},
      {R"(<HEAD><META charset=utf-8><Meta Content='script-src "self"' HTTP-EQUIV=content-security-policy />)",
       R"(script-src "self")"},
      {R"(<meta name="description" content="not it"><meta http-equiv="refresh" content="5">)"
       R"(<meta   http-equiv = " Content-Security-Policy "   content = "  img-src &amp;x  " >)",
       "img-src &x"},
      {R"(<meta name="description" content="no policy"><title>t</title>)", ""},
      {R"(<metadata http-equiv="Content-Security-Policy" content="x">)", ""},
      {R"(<meta http-equiv="Content-Security-Policy" content="unterminated)", ""},
      {R"(<meta http-equiv="Content-Security-Policy">)", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(built_policy(c.html), c.policy) << c.html;
}

// A header can say what a meta tag cannot: that no page may frame the app.
TEST(ContentPolicy, TheHeaderForbidsFraming) {
  EXPECT_EQ(policy_header("default-src 'none'; script-src 'self'"),
            "default-src 'none'; script-src 'self'; frame-ancestors 'none'");
  // With no policy to extend, the directive stands alone, without a leading semicolon.
  EXPECT_EQ(policy_header(""), "frame-ancestors 'none'");
}

TEST(ContentPolicy, ANonceJoinsTheScriptSources) {
  struct Case {
    std::string policy;
    std::string expected;
  };
  // The nonce goes to the end of script-src, whose name is matched in either case. script-src-elem
  // must not match by its prefix, and a policy without script-src does not gain one. The third
  // case also shows the directives being trimmed and joined again with one semicolon and one
  // space, the trailing semicolon gone.
  const std::vector<Case> cases{
      {"default-src 'none'; script-src 'self'; style-src 'self'",
       "default-src 'none'; script-src 'self' 'nonce-n0'; style-src 'self'"},
      {"script-src 'self'", "script-src 'self' 'nonce-n0'"},
      {" Script-Src 'self' ;frame-ancestors 'none';", "Script-Src 'self' 'nonce-n0'; frame-ancestors 'none'"},
      {"script-src-elem 'self'; img-src 'self'", "script-src-elem 'self'; img-src 'self'"},
      {"img-src 'self'", "img-src 'self'"},
  };
  for (const auto& c : cases) EXPECT_EQ(with_script_nonce(c.policy, "n0"), c.expected) << c.policy;
}

// Only an https origin, or plain http on this computer, named whole and alone.
TEST(ContentPolicy, TheChosenServerIsAnOriginOfItsOwn) {
  struct Case {
    std::string url;
    std::string origin;
  };
  // The value is percent-decoded, the fragment cut and the host put in lower case before the
  // result is given. A path, a user, an empty or six-digit port and a wss scheme are refused. The
  // space and semicolon cases matter because the origin is written into a policy, where a space
  // starts another source and a semicolon another directive.
  const std::vector<Case> cases{
      {"kithra://localhost/?server=https%3A%2F%2Fkithra.example.org", "https://kithra.example.org"},
      {"/index.html?lang=en&server=https://Kithra.Example.org:8443#top", "https://kithra.example.org:8443"},
      {"/?server=http%3A%2F%2F127.0.0.1%3A54400", "http://127.0.0.1:54400"},
      {"/?server=http://localhost:8000", "http://localhost:8000"},
      {"/?server=http://kithra.example.org", ""},
      {"/?server=http://127.0.0.2:8000", ""},
      {"/?server=https://kithra.example.org/path", ""},
      {"/?server=https://user@kithra.example.org", ""},
      {"/?server=https://kithra.example.org:", ""},
      {"/?server=https://kithra.example.org:123456", ""},
      {"/?server=https://kithra.example.org%20'unsafe-eval'", ""},
      {"/?server=https://kithra.example.org;script-src", ""},
      {"/?server=wss://kithra.example.org", ""},
      {"/?server=https://", ""},
      {"/?server=https://.example.org", ""},
      {"/?serverx=https://kithra.example.org", ""},
      {"/index.html", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(chosen_server_origin(c.url), c.origin) << c.url;
  EXPECT_EQ(chosen_server_origin("/?server=https://a.example.org&check=https://b.example.org", "check"),
            "https://b.example.org");
  // The parameter asked for is the only one read; there is no falling back to server.
  EXPECT_EQ(chosen_server_origin("/?server=https://a.example.org", "check"), "");
}

TEST(ContentPolicy, AChosenServerIsAdmittedByTheHeaderAndThePage) {
  // connect-src comes last here, so the admitted sources can be expected as a plain suffix.
  const std::string built = "default-src 'none'; connect-src 'self' http://127.0.0.1:54321 ws://127.0.0.1:54321";
  std::string html = R"(<head><meta http-equiv="Content-Security-Policy" content="default-src &#39;none&#39;; )"
                     R"(connect-src &#39;self&#39; http://127.0.0.1:54321 ws://127.0.0.1:54321"><title>K</title>)";
  std::string header = policy_header(built);
  admit_chosen_server("/?server=https%3A%2F%2Fkithra.example.org", html, header);
  // An https origin brings its wss twin along, just as the http one further down brings ws.
  const std::string admitted = built + " https://kithra.example.org wss://kithra.example.org";
  EXPECT_EQ(header, admitted + "; frame-ancestors 'none'");
  // A browser enforces the header and the meta tag together, so a source missing from either would
  // stay blocked.
  EXPECT_EQ(built_policy(html), admitted);
  EXPECT_NE(html.find("<title>K</title>"), std::string::npos);
  EXPECT_EQ(html.rfind("<head><meta http-equiv=", 0), 0U);

  // A server about to be checked is admitted beside the chosen one.
  std::string checking = html;
  // These copies already admit the first server, so the call below has to add to the list and not
  // replace it.
  std::string checking_header = header;
  admit_chosen_server("/?check=http://localhost:8000", checking, checking_header);
  EXPECT_EQ(checking_header, admitted + " http://localhost:8000 ws://localhost:8000; frame-ancestors 'none'");
  EXPECT_EQ(built_policy(checking), admitted + " http://localhost:8000 ws://localhost:8000");

  // Nothing is admitted for a page that names no acceptable server.
  std::string same = html;
  std::string same_header = header;
  admit_chosen_server("/?server=http://kithra.example.org", same, same_header);
  EXPECT_EQ(same, html);
  EXPECT_EQ(same_header, header);
  // A page without a policy tag is left as it is and is not given one.
  EXPECT_EQ(with_page_policy("<p>no policy</p>", "x"), "<p>no policy</p>");
}

}  // namespace
}  // namespace kithra
