#pragma once
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "../../core/ipc/http_transport.h"

namespace kithra::gtk {

// The label of the window that shows `view`; empty for a view the shell does not know.
using ViewLabel = std::function<std::string(WebKitWebView* view)>;

// Takes commands POSTed to kithra-ipc://localhost/<command>. Every web view of the context can
// post there, so each request is answered for the window whose view sent it.
void register_ipc_scheme(WebKitWebContext* context, const HttpTransport& transport, ViewLabel label_of);

}  // namespace kithra::gtk
