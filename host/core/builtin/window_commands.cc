/*
 * Registers the commands that query windows, their web views and monitors, and a few that act on a
 * window. Most handlers are made by window_command, which parses the arguments, finds the window
 * and lets an Answer write the JSON result. Handlers that need no single window, or that can fail
 * after finding it, are registered directly. The handlers hold a reference to the WindowDirectory,
 * which therefore has to outlive them.
 */
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <functional>

#include "../ipc/command_args.h"
#include "builtin_commands.h"

namespace kithra {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Written as signed numbers, because a monitor to the left of or above the primary one has
// negative coordinates.
void write_position(Writer& w, PhysicalPosition p) {
  w.StartObject();
  w.Key("x");
  w.Int(p.x);
  w.Key("y");
  w.Int(p.y);
  w.EndObject();
}

void write_size(Writer& w, PhysicalSize s) {
  w.StartObject();
  w.Key("width");
  w.Uint(s.width);
  w.Key("height");
  w.Uint(s.height);
  w.EndObject();
}

// Writes exactly one value in either case, so it can stand after a key, in an array or as the
// whole answer.
void write_monitor(Writer& w, const std::optional<Monitor>& m) {
  if (!m) {
    w.Null();
    return;
  }
  w.StartObject();
  w.Key("name");
  // The length is passed along so that the writer doesn't have to look for a terminating zero.
  w.String(m->name.data(), static_cast<rapidjson::SizeType>(m->name.size()));
  w.Key("position");
  write_position(w, m->position);
  w.Key("size");
  write_size(w, m->size);
  w.Key("scaleFactor");
  w.Double(m->scale_factor);
  w.EndObject();
}

using Answer = std::function<void(Writer&, NativeWindow&, const CommandArgs&)>;

// The window a command is about: the one named by `label`, else the caller's own.
Result<NativeWindow*> target_window(const WindowDirectory& windows, const InvokeRequest& request,
                                    const CommandArgs& args) {
  const std::string label = args.string("label").value_or(request.window_label);
  // Looked up for each request and not kept, so a label that the directory no longer knows gives
  // an error instead of an old pointer.
  NativeWindow* window = windows.find(label);
  if (!window) return Error{format_text("window {} not found", {label})};
  return window;
}

CommandHandler window_command(const WindowDirectory& windows, Answer answer) {
  // `windows` is captured by reference, while `answer` is moved into the handler and lives as long
  // as it does.
  return [&windows, answer = std::move(answer)](const InvokeRequest& request, const Responder& respond) {
    auto args = CommandArgs::parse(request);
    if (!args) return respond(InvokeResponse::failure(args.error()));
    auto window = target_window(windows, request, *args);
    if (!window) return respond(InvokeResponse::failure(window.error()));
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    // By now the arguments are parsed and the window exists, so an Answer has no way to report
    // failure. It has to write one complete JSON value, since the buffer is sent as it stands.
    answer(w, **window, *args);
    respond(InvokeResponse::success(std::string(buffer.GetString(), buffer.GetSize())));
  };
}

Answer flag(bool (NativeWindow::*query)() const) {
  // The member pointer is bound at registration but called per request, so the answer is the
  // window's state at that time.
  return [query](Writer& w, NativeWindow& window, const CommandArgs&) { w.Bool((window.*query)()); };
}

std::optional<Monitor> monitor_at(const std::vector<Monitor>& monitors, double x, double y) {
  // The left and top edges belong to a monitor, the right and bottom ones don't: with two monitors
  // 1920 wide side by side, x = 1920 lies on the second. Sums are made in double, so a position of
  // -1920 and a width of 1280 end at -640. Where monitors overlap, the first in the list wins.
  for (const auto& m : monitors) {
    if (x >= m.position.x && x < double(m.position.x) + m.size.width && y >= m.position.y &&
        y < double(m.position.y) + m.size.height) {
      return m;
    }
  }
  return std::nullopt;
}

}  // namespace

void add_window_commands(CommandRouter& router, const WindowDirectory& windows) {
  // This helper captures by reference but is only called within this function; what stays in the
  // router is the handler from window_command.
  auto add = [&](const char* name, Answer answer) {
    router.add(std::string("plugin:window|") + name, window_command(windows, std::move(answer)));
  };
  add("is_always_on_top", flag(&NativeWindow::is_always_on_top));
  add("is_closable", flag(&NativeWindow::is_closable));
  add("is_decorated", flag(&NativeWindow::is_decorated));
  add("is_enabled", flag(&NativeWindow::is_enabled));
  add("is_focused", flag(&NativeWindow::is_focused));
  add("is_fullscreen", flag(&NativeWindow::is_fullscreen));
  add("is_maximizable", flag(&NativeWindow::is_maximizable));
  add("is_maximized", flag(&NativeWindow::is_maximized));
  add("is_minimizable", flag(&NativeWindow::is_minimizable));
  add("is_minimized", flag(&NativeWindow::is_minimized));
  add("is_resizable", flag(&NativeWindow::is_resizable));
  add("is_visible", flag(&NativeWindow::is_visible));
  add("inner_position",
      [](Writer& w, NativeWindow& win, const CommandArgs&) { write_position(w, win.inner_position()); });
  add("outer_position",
      [](Writer& w, NativeWindow& win, const CommandArgs&) { write_position(w, win.outer_position()); });
  add("inner_size", [](Writer& w, NativeWindow& win, const CommandArgs&) { write_size(w, win.inner_size()); });
  add("outer_size", [](Writer& w, NativeWindow& win, const CommandArgs&) { write_size(w, win.outer_size()); });
  add("scale_factor", [](Writer& w, NativeWindow& win, const CommandArgs&) { w.Double(win.scale_factor()); });
  add("title", [](Writer& w, NativeWindow& win, const CommandArgs&) {
    // The title is held in a local so that data() and size() refer to the same string while it is
    // written.
    const std::string title = win.title();
    w.String(title.data(), static_cast<rapidjson::SizeType>(title.size()));
  });
  add("theme",
      [](Writer& w, NativeWindow& win, const CommandArgs&) { w.String(win.prefers_dark() ? "dark" : "light"); });
  add("current_monitor",
      [](Writer& w, NativeWindow& win, const CommandArgs&) { write_monitor(w, win.current_monitor()); });
  add("primary_monitor",
      [](Writer& w, NativeWindow& win, const CommandArgs&) { write_monitor(w, win.primary_monitor()); });
  add("available_monitors", [](Writer& w, NativeWindow& win, const CommandArgs&) {
    w.StartArray();
    // Each monitor is converted to a filled optional, so the array holds no nulls; without
    // monitors it is empty.
    for (const auto& m : win.available_monitors()) write_monitor(w, m);
    w.EndArray();
  });
  add("monitor_from_point", [](Writer& w, NativeWindow& win, const CommandArgs& args) {
    auto x = args.number("x"), y = args.number("y");
    // A missing coordinate is answered like a point outside every monitor, with null and not with
    // an error.
    write_monitor(w, x && y ? monitor_at(win.available_monitors(), *x, *y) : std::nullopt);
  });
  add("cursor_position", [](Writer& w, NativeWindow& win, const CommandArgs&) {
    auto p = win.cursor_position();
    // An unknown cursor position is answered with null, as a successful response.
    if (p)
      write_position(w, *p);
    else
      w.Null();
  });
  add("internal_toggle_maximize", [](Writer& w, NativeWindow& win, const CommandArgs&) {
    // On a window that can't be maximized nothing happens, and the answer is the same null.
    if (win.is_maximizable()) win.toggle_maximize();
    w.Null();
  });
  // Sent by the page's drag regions while the mouse button that pressed one is still down.
  router.add("plugin:window|start_dragging", [&windows](const InvokeRequest& request, const Responder& respond) {
    // Follows the steps of window_command by hand, because a drag that doesn't start has to be
    // answered as a failure, which an Answer can't do.
    auto args = CommandArgs::parse(request);
    if (!args) return respond(InvokeResponse::failure(args.error()));
    auto window = target_window(windows, request, *args);
    if (!window) return respond(InvokeResponse::failure(window.error()));
    if (!(*window)->start_dragging()) return respond(InvokeResponse::failure("no mouse button is held down"));
    respond(InvokeResponse::success("null"));
  });
  // Needs neither arguments nor a target window, so the request is ignored and a `label` in it has
  // no effect.
  router.add("plugin:window|get_all_windows", [&windows](const InvokeRequest&, const Responder& respond) {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartArray();
    for (NativeWindow* window : windows.all()) {
      const std::string label = window->label();
      w.String(label.data(), static_cast<rapidjson::SizeType>(label.size()));
    }
    w.EndArray();
    respond(InvokeResponse::success(std::string(buffer.GetString(), buffer.GetSize())));
  });

  // Each window holds one web view that fills it.
  auto add_webview = [&](const char* name, Answer answer) {
    // The commands differ from the window ones only in their prefix; `label` still picks the
    // window through the same lookup.
    router.add(std::string("plugin:webview|") + name, window_command(windows, std::move(answer)));
  };
  // The position is relative to the window, whose inner area the web view fills, hence the
  // constant origin here and the inner size below.
  add_webview("webview_position", [](Writer& w, NativeWindow&, const CommandArgs&) { write_position(w, {0, 0}); });
  add_webview("webview_size",
              [](Writer& w, NativeWindow& win, const CommandArgs&) { write_size(w, win.inner_size()); });
  router.add("plugin:webview|get_all_webviews", [&windows](const InvokeRequest&, const Responder& respond) {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartArray();
    for (NativeWindow* window : windows.all()) {
      const std::string label = window->label();
      w.StartObject();
      // With one web view per window, both share a label, so the same text is written under the
      // two keys.
      w.Key("windowLabel");
      w.String(label.data(), static_cast<rapidjson::SizeType>(label.size()));
      w.Key("label");
      w.String(label.data(), static_cast<rapidjson::SizeType>(label.size()));
      w.EndObject();
    }
    w.EndArray();
    respond(InvokeResponse::success(std::string(buffer.GetString(), buffer.GetSize())));
  });
}

}  // namespace kithra
