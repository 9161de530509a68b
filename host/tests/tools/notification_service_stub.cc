// A desktop notification service for tests that answers a notification only when told to, so a
// test can hold the window's request for as long as it needs and then let it succeed or fail.
//
// It owns org.freedesktop.Notifications on the session bus and prints one line per event on
// stdout: "ready" once it owns the name, then "notify\t<replaces id>\t<summary>\t<body>" for each
// Notify call it holds. Each line on stdin answers the oldest held call: "answer" with the next id
// (and prints "answered\t<id>"), or "fail <message>" with a D-Bus error carrying <message>.
#include <gio/gio.h>

#include <cstdio>
#include <deque>
#include <string>

namespace {

constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

// Calls waiting for an answer, oldest first. Both callbacks run on the main loop's thread, so
// neither the queue nor the id counter needs a lock.
std::deque<GDBusMethodInvocation*> held;
guint32 next_id = 1;

// The flush matters because stdout is usually a pipe here: a buffered line would leave the reader
// waiting for an event that has already happened.
void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
             GDBusMethodInvocation* invocation, gpointer) {
  const std::string name = method;
  if (name == "GetCapabilities") {
    // The ^as format reads up to the null pointer, so the list must keep it at the end.
    const gchar* caps[] = {"body", "actions", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "stub", "kithra", "1", "1.2"));
  } else if (name == "Notify") {
    guint32 replaces = 0;
    const gchar* summary = nullptr;
    const gchar* body = nullptr;
    // Positions follow the Notify signature above: 1 is the replaced id, 3 the summary, 4 the
    // body. The &s format borrows the text from the parameters instead of copying it, so there is
    // nothing to free.
    g_variant_get_child(params, 1, "u", &replaces);
    g_variant_get_child(params, 3, "&s", &summary);
    g_variant_get_child(params, 4, "&s", &body);
    // No reply is sent here, which is what keeps the caller waiting. The invocation stays valid
    // until one of the return functions consumes it, so each one taken off the queue must be
    // answered or put back.
    held.push_back(invocation);
    say("notify\t" + std::to_string(replaces) + "\t" + summary + "\t" + body);
  } else if (name == "CloseNotification") {
    // Closing replies at once with an empty result and leaves the queue alone, so a held Notify
    // stays held.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
  }
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer loop) {
  gchar* line = nullptr;
  gsize length = 0;
  // End of input or a read error stops the main loop, so the stub ends when its parent closes the
  // pipe.
  if (g_io_channel_read_line(channel, &line, &length, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
  }
  std::string command(line, length);
  g_free(line);
  while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
  if (held.empty()) {
    say("nothing held");
    return G_SOURCE_CONTINUE;
  }
  GDBusMethodInvocation* invocation = held.front();
  held.pop_front();
  if (command == "answer") {
    // The printed id and the returned one are the same number, since the increment comes last: the
    // first answer gives 1, the next 2. A failed call uses up no id.
    say("answered\t" + std::to_string(next_id));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", next_id++));
  } else if (command.rfind("fail ", 0) == 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.Notifications.Error.Failed",
                                               command.substr(5).c_str());
  } else {
    say("unknown command " + command);
    // An unrecognised command, including a bare "fail" without its space, must not lose the call,
    // so it returns to the front and stays the oldest.
    held.push_front(invocation);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  // Only method calls are handled; the interface declares no properties, so there are no getters
  // or setters.
  static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::fprintf(stderr, "notification stub: %s\n", error->message);
    return 1;
  }
  // The object is registered before the name is requested, so a client that sees the name appear
  // can already call it.
  g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0], &vtable, nullptr,
                                    nullptr, &error);
  g_bus_own_name_on_connection(
      bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      [](GDBusConnection*, const gchar*, gpointer) { say("ready"); },
      [](GDBusConnection*, const gchar*, gpointer loop) {
        std::fprintf(stderr, "notification stub: the name is taken\n");
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
      },
      loop, nullptr);
  GIOChannel* input = g_io_channel_unix_new(0);
  // Hang-up is watched as well as input, so a closed pipe also reaches on_input and ends the loop.
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, loop);
  g_main_loop_run(loop);
  return 0;
}
