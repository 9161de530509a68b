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

// Only the interface served from the app scheme may use the channel.
bool from_app_origin(WebKitWebView* view) {
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  if (!uri) return false;
  std::string_view u(uri), origin(kAppOrigin);
  return u.substr(0, origin.size()) == origin && (u.size() == origin.size() || u[origin.size()] == '/');
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* channel = static_cast<MessageChannel*>(data);
  JSCContext* context = jsc_value_get_context(value);
  if (!from_app_origin(channel->view) || !jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "command refused");
    return TRUE;
  }
  GCharPtr text(jsc_value_to_string(value));
  auto request = parse_channel_message(text.get(), channel->invoke_key, channel->page);
  if (!request) {
    webkit_script_message_reply_return_error_message(reply, request.error().c_str());
    return TRUE;
  }
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  channel->router->dispatch(*request, [reply, context](InvokeResponse response) {
    run_on_main([reply, context, json = channel_reply(response)] {
      reply_with(reply, context, json);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  });
  return TRUE;
}

}  // namespace

void connect_message_channel(WebKitUserContentManager* manager, MessageChannel* channel) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kChannelName, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kChannelName;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), channel);
}

}  // namespace kithra::gtk
