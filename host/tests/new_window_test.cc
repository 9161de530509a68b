/*
 * Checks where an address goes when a page asks for a new window: into a window of the app, to the
 * browser, or nowhere. The decision depends on the address and on the origin the app serves its
 * pages from, so both are passed in on each call.
 */
#include <gtest/gtest.h>

#include "core/window/new_window.h"

namespace kithra {
namespace {

TEST(NewWindow, AppPagesGetAWindowWebAddressesTheBrowserAndNothingElseOpens) {
  using enum NewWindowTarget;
  // The app origin has to match as a whole. A longer host, a localhost@ user part, a port or
  // another host is refused, though upper case in scheme and host is accepted. Web addresses need
  // the two slashes, a host, and no space or line break.
  struct Case {
    const char* uri;
    NewWindowTarget target;
  } const cases[] = {
      {"kithra://localhost/terms.html", PageWindow},
      {"kithra://localhost/privacy.html#delete", PageWindow},
      {"kithra://localhost/privacy.html?lang=en", PageWindow},
      {"kithra://localhost", PageWindow},
      {"KITHRA://LOCALHOST/terms.html", PageWindow},
      {"https://example.com/terms", Browser},
      {"http://example.com", Browser},
      {"HTTPS://example.com/", Browser},
      {"kithra://localhost.example.com/terms.html", Refused},
      {"kithra://localhost@example.com/", Refused},
      {"kithra://localhost:8080/terms.html", Refused},
      {"kithra://other/terms.html", Refused},
      {"kithra-ipc://localhost/plugin%3Asql%7Cexecute", Refused},
      {"https:///path", Refused},
      {"https://", Refused},
      {"http:example.com", Refused},
      {"https://exa mple.com/", Refused},
      {"https://example.com/\n", Refused},
      {"file:///etc/passwd", Refused},
      {"javascript:alert(1)", Refused},
      {"data:text/html,<p>hi</p>", Refused},
      {"about:blank", Refused},
      {"mailto:someone@example.com", Refused},
      {"ftp://example.com/", Refused},
      {"", Refused},
  };
  for (const auto& c : cases) EXPECT_EQ(new_window_target(c.uri, "kithra://localhost"), c.target) << c.uri;
  // A host that serves its pages elsewhere opens those and no longer the app scheme's.
  EXPECT_EQ(new_window_target("http://127.0.0.1:4100/terms.html", "http://127.0.0.1:4100"), PageWindow);
  EXPECT_EQ(new_window_target("kithra://localhost/terms.html", "http://127.0.0.1:4100"), Refused);
  // An empty origin matches no page, rather than counting as a prefix of each address.
  EXPECT_EQ(new_window_target("kithra://localhost/terms.html", ""), Refused);
}

}  // namespace
}  // namespace kithra
