#pragma once
// The fallback command channel: the web view's script message handler with reply, used by a page
// whose POSTs to the IPC scheme fail.
#include <webkit2/webkit2.h>

#include <string>

#include "../../core/ipc/command_router.h"
#include "../../core/ipc/http_transport.h"

namespace kithra::gtk {

inline constexpr const char* kChannelName = "kithraIpc";

struct MessageChannel {
  const CommandRouter* router;
  std::string invoke_key;
  PageIdentity page;
  WebKitWebView* view = nullptr;  // the page whose messages are accepted
  // Origin of the page now shown, taken when its load was committed. Messages carry no frame or
  // origin of their own; the view's current address would already name the next page while the
  // old one still runs.
  std::string page_origin;
};

void connect_message_channel(WebKitUserContentManager* manager, MessageChannel* channel);
// Keeps `channel->page_origin` on the page that `view` shows.
void track_page_origin(WebKitWebView* view, MessageChannel* channel);

}  // namespace kithra::gtk
