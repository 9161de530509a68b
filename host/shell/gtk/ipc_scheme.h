#pragma once
#include <webkit2/webkit2.h>

#include "../../core/ipc/http_transport.h"

namespace kithra::gtk {

// Takes commands POSTed to kithra-ipc://localhost/<command>.
void register_ipc_scheme(WebKitWebContext* context, const HttpTransport& transport);

}  // namespace kithra::gtk
