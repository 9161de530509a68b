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

// The cloud server the user chose, named by the page's URL as `?server=<origin>` (or, with
// `param` "check", the one the page is about to check before it is chosen): an https origin, or
// an http one on this computer (localhost, 127.0.0.1); empty when the URL names none or names
// something else (a path, a user, another scheme, plain http elsewhere).
std::string chosen_server_origin(std::string_view url, std::string_view param = "server");
// `policy` letting connections to `origin` and to its WebSocket twin (ws:, wss:) through as well.
std::string with_connect_origin(std::string_view policy, std::string_view origin);
// `html` with the content of its policy meta tag replaced by `policy`; unchanged without one.
std::string with_page_policy(std::string_view html, std::string_view policy);
// For an entry page asked for with a chosen server, or one to check: both its policies, the
// answer's `header` and the page's own meta tag in `html`, let connections to those servers
// through. The build's cloud stays allowed; nothing else is.
void admit_chosen_server(std::string_view url, std::string& html, std::string& header);

}  // namespace kithra
