/*
 * Receives commands as script messages and replies to each through the reply object that came with
 * it. on_message parses the text against the invoke key and page identity, stamps it with the
 * origin recorded at the last committed load, and hands it to the router. The MessageChannel is
 * passed to the signal handlers as a bare pointer, so it must stay at one address while they are
 * connected.
 */
#include "message_channel.h"

#include "../../core/config.h"
#include "../../core/ipc/channel_message.h"
#include "glib_handles.h"

namespace kithra::gtk {

namespace {

void reply_with(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& json) {
  GObjectPtr<JSCValue> value(jsc_value_new_string(context, json.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

// Reduces an address to scheme, host and port; a missing address, or one without a usable origin,
// gives an empty string.
std::string origin_of(const char* uri) {
  if (!uri) return {};
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
  if (!origin) return {};
  GCharPtr text(webkit_security_origin_to_string(origin));
  webkit_security_origin_unref(origin);
  return text ? std::string(text.get()) : std::string();
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* channel = static_cast<MessageChannel*>(data);
  JSCContext* context = jsc_value_get_context(value);
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "invalid message");
    return TRUE;
  }
  GCharPtr text(jsc_value_to_string(value));
  auto request = parse_channel_message(text.get(), channel->invoke_key, channel->page);
  if (!request) {
    webkit_script_message_reply_return_error_message(reply, request.error().c_str());
    return TRUE;
  }
  // The permission check refuses every page but the interface's own.
  request.value().origin = channel->page_origin;
  // The router may answer after this handler has returned, so reply and context are both kept
  // alive until the reply is sent.
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  channel->router->dispatch(*request, [reply, context](const InvokeResponse& response) {
    // The JSON is made here, while the response reference is still valid; only the string travels
    // to the main thread, where JavaScript values may be created.
    run_on_main([reply, context, json = channel_reply(response)] {
      reply_with(reply, context, json);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  });
  // TRUE tells WebKit that the reply is taken care of, even when it follows later.
  return TRUE;
}

}  // namespace

void track_page_origin(WebKitWebView* view, MessageChannel* channel) {
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer data) {
                     if (event != WEBKIT_LOAD_COMMITTED) return;
                     static_cast<MessageChannel*>(data)->page_origin = origin_of(webkit_web_view_get_uri(v));
                   }),
                   channel);
}

void connect_message_channel(WebKitUserContentManager* manager, MessageChannel* channel) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kChannelName, nullptr);
  // The signal detail must be the registered handler name, or messages would not reach on_message.
  const std::string signal = std::string("script-message-with-reply-received::") + kChannelName;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), channel);
}

}  // namespace kithra::gtk
