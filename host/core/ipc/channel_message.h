#pragma once
// Commands that arrive through the web view's message channel, the fallback a page switches to
// when its POSTs fail: {cmd, callback, error, payload, options, invokeKey}.
#include "../result.h"
#include "http_transport.h"
#include "invoke.h"

namespace kithra {

Result<InvokeRequest> parse_channel_message(std::string_view json, std::string_view invoke_key,
                                            const PageIdentity& page);

// What the channel hands back to the page: {"ok": bool, "value": <answer or error>}; binary
// answers travel as arrays of byte values.
std::string channel_reply(const InvokeResponse& response);

}  // namespace kithra
