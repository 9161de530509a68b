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
  EXPECT_EQ(policy_header(""), "frame-ancestors 'none'");
}

TEST(ContentPolicy, ANonceJoinsTheScriptSources) {
  struct Case {
    std::string policy;
    std::string expected;
  };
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

}  // namespace
}  // namespace kithra
