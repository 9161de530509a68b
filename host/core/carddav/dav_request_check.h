#pragma once
// What the page may ask of the address book relay: WebDAV methods with the few headers CardDAV
// needs, only to the server the user connected, over https (plain http only to this machine).
// Anything else is refused before a byte leaves, so the relay is no general proxy.
#include <string>
#include <string_view>

#include "../ipc/command_args.h"
#include "dav_fetcher.h"

namespace kithra {

// Largest request body accepted: a card with a photo, with room to spare.
inline constexpr size_t kMaxDavBody = 8u << 20;

bool is_loopback_host(std::string_view host);

// "scheme://host[:port]" of an http(s) URL, lower case, without a default port; refused for other
// schemes, user names in the URL, and plain http to another machine.
Result<std::string> dav_origin(std::string_view url);

// The request the page asks for, checked against the connected server's origin.
Result<DavHttpRequest> dav_request_from(const CommandArgs& args, std::string_view allowed_origin);

}  // namespace kithra
