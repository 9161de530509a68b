#pragma once
// The Content-Security-Policy the app's pages are served with. The interface's build writes its
// policy into the entry page (a meta tag, so that it holds wherever the page is served); the host
// sends the same as a header, adding what only a header can say: that no page may frame the app.
#include <string>
#include <string_view>

namespace kithra {

// The policy of the entry page's `<meta http-equiv="Content-Security-Policy" content="…">`, its
// character references decoded; empty when the page has none.
std::string built_policy(std::string_view html);
// The header for pages built with `built` (which may be empty).
std::string policy_header(std::string_view built);
// `policy` letting scripts carrying `nonce` run as well: for a page given an inline script of the
// server's own. A policy without script-src restricts no script and is answered as it is.
std::string with_script_nonce(std::string_view policy, std::string_view nonce);

}  // namespace kithra
