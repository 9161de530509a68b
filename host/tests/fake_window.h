/*
 * Implements NativeWindow over public fields that a test sets up beforehand and reads afterwards.
 * Queries return those fields, values worked out from them, or constants. A command that changes
 * state sets its own field, then adds a line to the call log, and only then sends any event, so a
 * handler already finds both updated.
 */
#pragma once
// A window and monitor set in memory, for the window-state decisions and the window commands.
// Like a window system that reports inside the call, it can report its own moves and resizes.
#include <functional>
#include <string>
#include <vector>

#include "core/window/native_window.h"

namespace kithra {

struct FakeWindow final : NativeWindow {
  std::string name = "main";
  std::vector<Monitor> monitors{{"one", {0, 0}, {1920, 1080}, 1.0}};
  PhysicalSize size{1280, 820};
  PhysicalPosition position{100, 50};
  bool maximized = false, minimized = false, visible = false, decorated = true, fullscreen = false;
  bool focused = false;
  bool button_held = false;                         // a mouse button is down on the page
  std::vector<std::string> calls;                   // what was asked of the window, in order
  // Empty by default, so a test that wants events must set it. The handler runs inside the command
  // that caused the event.
  std::function<void(const WindowEvent&)> reports;  // set: moves and resizes are reported at once

  std::vector<Monitor> available_monitors() const override { return monitors; }
  PhysicalSize inner_size() const override { return size; }
  PhysicalPosition outer_position() const override { return position; }
  bool is_maximized() const override { return maximized; }
  bool is_minimized() const override { return minimized; }
  bool is_visible() const override { return visible; }
  bool is_decorated() const override { return decorated; }
  bool is_fullscreen() const override { return fullscreen; }

  void set_decorations(bool on) override {
    decorated = on;
    calls.emplace_back(on ? "decorations on" : "decorations off");
  }
  void set_outer_position(PhysicalPosition p) override {
    position = p;
    calls.push_back("move " + std::to_string(p.x) + "," + std::to_string(p.y));
    // Sent even when the position did not change, so a handler that moves the window on every such
    // event would never return.
    if (reports) reports({.kind = WindowEvent::Kind::Moved, .position = p});
  }
  void set_inner_size(PhysicalSize s) override {
    size = s;
    calls.push_back("size " + std::to_string(s.width) + "x" + std::to_string(s.height));
    if (reports) reports({.kind = WindowEvent::Kind::Resized, .size = s});
  }
  // Reports the move before the resize, both with maximized already true. The position and size
  // fields keep their earlier values, so inner_size still gives 1280x820 while the event says
  // 1920x1080. The event's numbers are fixed and match the default monitor only.
  void maximize() override {
    maximized = true;
    calls.emplace_back("maximize");
    if (reports) {
      reports({.kind = WindowEvent::Kind::Moved, .position = {0, 0}});
      reports({.kind = WindowEvent::Kind::Resized, .size = {1920, 1080}});
    }
  }
  void set_fullscreen(bool on) override {
    fullscreen = on;
    calls.emplace_back(on ? "fullscreen on" : "fullscreen off");
  }
  void show() override {
    visible = true;
    calls.emplace_back("show");
  }
  void focus() override {
    focused = true;
    calls.emplace_back("focus");
  }

  std::string label() const override { return name; }
  std::string title() const override { return "Kithra"; }
  // Together with outer_size this describes a frame of 20 pixels on top and 1 on the other sides:
  // a window at 100,50 has its content at 101,70, and 1280x820 inside makes 1282x841 outside.
  PhysicalPosition inner_position() const override { return {position.x + 1, position.y + 20}; }
  PhysicalSize outer_size() const override { return {size.width + 2, size.height + 21}; }
  double scale_factor() const override { return 1.0; }
  bool is_focused() const override { return focused; }
  bool is_resizable() const override { return true; }
  bool is_maximizable() const override { return true; }
  bool is_minimizable() const override { return true; }
  bool is_closable() const override { return true; }
  bool is_always_on_top() const override { return false; }
  bool is_enabled() const override { return true; }
  bool prefers_dark() const override { return true; }
  // Throws if a test has emptied the monitor list, so these two cannot play a system without a
  // monitor.
  std::optional<Monitor> current_monitor() const override { return monitors.at(0); }
  std::optional<Monitor> primary_monitor() const override { return monitors.at(0); }
  std::optional<PhysicalPosition> cursor_position() const override { return PhysicalPosition{5, 6}; }
  // Unlike maximize, this sends no events even when a handler is set.
  void toggle_maximize() override {
    maximized = !maximized;
    calls.emplace_back("toggle maximize");
  }
  // A drag without a held button returns false and leaves no line in the call log.
  bool start_dragging() override {
    if (button_held) calls.emplace_back("drag");
    return button_held;
  }
};

}  // namespace kithra
