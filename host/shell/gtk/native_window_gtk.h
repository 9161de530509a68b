/*
 * Declares the GTK implementation of the core's NativeWindow, wrapped around a GtkWindow and the
 * widget that holds the page. The static `on_...` functions have the shape of GTK signal callbacks
 * and take the object back as `self`, because GTK's C signals cannot call member functions. What
 * the object reports leaves as WindowEvents through the EventSink given to the constructor.
 */
#pragma once
// The main window as the core sees it: queries and changes in physical pixels, and the moves,
// resizes and close requests it reports to the services.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "../../core/config.h"
#include "../../core/window/native_window.h"

namespace kithra::gtk {

class GtkNativeWindow final : public NativeWindow {
 public:
  using EventSink = std::function<void(const WindowEvent&)>;
  // `content`: the widget that shows the page; its button presses are what a drag follows.
  GtkNativeWindow(GtkWindow* window, GtkWidget* content, const WindowConfig& config, EventSink sink);
  ~GtkNativeWindow() override;
  // Callbacks take this object as a raw pointer, so it has to stay at one address; deleting the
  // copies also keeps the compiler from adding moves.
  GtkNativeWindow(const GtkNativeWindow&) = delete;
  GtkNativeWindow& operator=(const GtkNativeWindow&) = delete;

  std::vector<Monitor> available_monitors() const override;
  PhysicalSize inner_size() const override;
  PhysicalPosition outer_position() const override;
  bool is_maximized() const override;
  bool is_minimized() const override;
  bool is_visible() const override;
  bool is_decorated() const override;
  bool is_fullscreen() const override;
  void set_decorations(bool on) override;
  void set_outer_position(PhysicalPosition position) override;
  void set_inner_size(PhysicalSize size) override;
  void maximize() override;
  void set_fullscreen(bool on) override;
  void show() override;
  void focus() override;

  std::string label() const override { return label_; }
  std::string title() const override;
  PhysicalPosition inner_position() const override;
  PhysicalSize outer_size() const override;
  double scale_factor() const override;
  bool is_focused() const override;
  bool is_resizable() const override;
  // GTK 3 has no maximizable property to query, so the answer comes from a stored flag.
  bool is_maximizable() const override { return maximizable_; }
  bool is_minimizable() const override { return minimizable_; }
  bool is_closable() const override;
  bool is_always_on_top() const override;
  bool is_enabled() const override;
  bool prefers_dark() const override;
  std::optional<Monitor> current_monitor() const override;
  std::optional<Monitor> primary_monitor() const override;
  std::optional<PhysicalPosition> cursor_position() const override;
  void toggle_maximize() override;
  bool start_dragging() override;

 private:
  // The press the page last received while its button may still be down.
  struct Press {
    guint button;
    guint32 time;
  };
  // In GTK event handlers the result decides what follows: TRUE stops the event here, FALSE passes
  // it on.
  static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean on_button_release(GtkWidget*, GdkEventButton*, gpointer self);

  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self);
  // For a delete event TRUE keeps the window open, while FALSE lets GTK destroy it.
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  GdkWindowState state() const;
  // GTK 3 measures in logical pixels with a whole-number scale: 640 logical pixels at scale 2 are
  // 1280 physical ones.
  int scale() const;
  void changed();
  void report_changes();
  void report_move();

  GtkWindow* window_;
  GtkWidget* content_;
  std::optional<Press> press_;
  std::string label_;
  bool maximizable_, minimizable_;
  EventSink sink_;
  bool mapped_ = false;
  bool placed_ = false;
  guint pending_ = 0;
  PhysicalPosition last_position_;
  PhysicalSize last_size_;
  guint settling_ = 0;
};

}  // namespace kithra::gtk
