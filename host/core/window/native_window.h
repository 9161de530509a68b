#pragma once
// What the core may ask of a native window. The platform shell implements it; every call is made
// on the thread that runs the window system's event loop. Sizes and positions are physical
// (device) pixels.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kithra {

struct PhysicalPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct Monitor {
  std::string name;
  PhysicalPosition position;
  PhysicalSize size;
  double scale_factor = 1.0;
  bool operator==(const Monitor&) const = default;
};

// The part of a window that the window-state service reads and sets.
class StatefulWindow {
 public:
  virtual ~StatefulWindow() = default;

  virtual std::vector<Monitor> available_monitors() const = 0;
  virtual PhysicalSize inner_size() const = 0;
  virtual PhysicalPosition outer_position() const = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_decorated() const = 0;
  virtual bool is_fullscreen() const = 0;

  virtual void set_decorations(bool on) = 0;
  virtual void set_outer_position(PhysicalPosition position) = 0;
  virtual void set_inner_size(PhysicalSize size) = 0;
  virtual void maximize() = 0;
  virtual void set_fullscreen(bool on) = 0;
  virtual void show() = 0;
  virtual void focus() = 0;
};

// A whole window, as the built-in window commands see it.
class NativeWindow : public StatefulWindow {
 public:
  virtual std::string label() const = 0;
  virtual std::string title() const = 0;
  virtual PhysicalPosition inner_position() const = 0;
  virtual PhysicalSize outer_size() const = 0;
  virtual double scale_factor() const = 0;
  virtual bool is_focused() const = 0;
  virtual bool is_resizable() const = 0;
  virtual bool is_maximizable() const = 0;
  virtual bool is_minimizable() const = 0;
  virtual bool is_closable() const = 0;
  virtual bool is_always_on_top() const = 0;
  virtual bool is_enabled() const = 0;
  virtual bool prefers_dark() const = 0;
  virtual std::optional<Monitor> current_monitor() const = 0;
  virtual std::optional<Monitor> primary_monitor() const = 0;
  virtual std::optional<PhysicalPosition> cursor_position() const = 0;
  virtual void toggle_maximize() = 0;
  // Hands the window to the window system's interactive move, which follows the pointer until
  // the button that pressed the page is let go. False when no button is held down on the page.
  virtual bool start_dragging() = 0;
};

// What a window reports to the services that watch it.
struct WindowEvent {
  enum class Kind {
    Moved,           // `position`: the new outer position
    Resized,         // `size`: the new inner size
    CloseRequested,  // the user asked to close the window; it is still open
    Placed,          // the window system has put a newly shown window in place; the moves and
                     // resizes that led there are not reported
  };
  Kind kind;
  PhysicalPosition position{};
  PhysicalSize size{};
};

}  // namespace kithra
