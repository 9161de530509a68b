/*
 * Wraps a GTK window for the rest of the program: it converts between GTK's logical units and
 * physical pixels, and turns GTK signals into WindowEvents for the sink. Events pass through
 * changed, which first waits for the window to be mapped and settled, sends Placed once, and from
 * then on lets report_changes compare with the last reported place and size. Two timers hold a
 * bare pointer to the object, so both the destructor and on_destroy remove them.
 */
#include "native_window_gtk.h"

#include <cmath>

#include "glib_handles.h"

namespace kithra::gtk {

namespace {

// GDK gives monitor geometry in logical units, so place and size are multiplied by the scale:
// 1920×1080 at x 1920 with scale 2 becomes 3840×2160 at x 3840. A monitor without a model name is
// called by its index, such as "monitor 1".
Monitor to_monitor(GdkMonitor* monitor, int index) {
  GdkRectangle r;
  gdk_monitor_get_geometry(monitor, &r);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return Monitor{.name = model && *model ? model : "monitor " + std::to_string(index),
                 .position = {r.x * scale, r.y * scale},
                 .size = {static_cast<uint32_t>(r.width * scale), static_cast<uint32_t>(r.height * scale)},
                 .scale_factor = static_cast<double>(scale)};
}

// Finds the index available_monitors would use, so that an unnamed monitor gets the same name from
// either path. A monitor that is not in the list counts as 0.
int monitor_index(GdkDisplay* display, GdkMonitor* monitor) {
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    if (gdk_display_get_monitor(display, i) == monitor) return i;
  }
  return 0;
}

}  // namespace

GtkNativeWindow::GtkNativeWindow(GtkWindow* window, GtkWidget* content, const WindowConfig& config, EventSink sink)
    : window_(window),
      content_(content),
      label_(config.label),
      maximizable_(config.maximizable),
      minimizable_(config.minimizable),
      sink_(std::move(sink)) {
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_map), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  // Ahead of the web view's own handlers, which take the events for the page.
  g_signal_connect(content_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(content_, "button-release-event", G_CALLBACK(on_button_release), this);
  // Sets content_ to null when the widget is finalized, so that the destructor does not touch a
  // view that went away with its window.
  g_object_add_weak_pointer(G_OBJECT(content_), reinterpret_cast<gpointer*>(&content_));
}

// Timers and signal handlers carry `this`, so whatever is still active is taken off before the
// object goes. After on_destroy window_ is null and its part is skipped.
GtkNativeWindow::~GtkNativeWindow() {
  if (pending_) g_source_remove(pending_);
  if (settling_) g_source_remove(settling_);
  if (window_) g_signal_handlers_disconnect_by_data(window_, this);
  if (content_) {
    g_signal_handlers_disconnect_by_data(content_, this);
    g_object_remove_weak_pointer(G_OBJECT(content_), reinterpret_cast<gpointer*>(&content_));
  }
}

// Never below 1, because the setters divide by it; also 1 once the window is gone.
int GtkNativeWindow::scale() const {
  return window_ ? std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_))) : 1;
}

// Without a GdkWindow, as before the window is realized, no flag is set, so the checks built on it
// answer false.
GdkWindowState GtkNativeWindow::state() const {
  GdkWindow* gdk = window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  return gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
}

std::vector<Monitor> GtkNativeWindow::available_monitors() const {
  std::vector<Monitor> out;
  GdkDisplay* display = gdk_display_get_default();
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    out.push_back(to_monitor(gdk_display_get_monitor(display, i), i));
  }
  return out;
}

PhysicalSize GtkNativeWindow::inner_size() const {
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  const int s = scale();
  return {static_cast<uint32_t>(std::max(0, w * s)), static_cast<uint32_t>(std::max(0, h * s))};
}

// The frame's origin: what the window system moves when it is asked to place the window.
PhysicalPosition GtkNativeWindow::outer_position() const {
  int x = 0, y = 0;
  gtk_window_get_position(window_, &x, &y);
  const int s = scale();
  return {x * s, y * s};
}

PhysicalPosition GtkNativeWindow::inner_position() const {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  // Until the window is realized there is no client area to ask for, so the outer position stands
  // in.
  if (!gdk) return outer_position();
  int x = 0, y = 0;
  gdk_window_get_origin(gdk, &x, &y);
  const int s = scale();
  return {x * s, y * s};
}

PhysicalSize GtkNativeWindow::outer_size() const {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk) return inner_size();
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  const int s = scale();
  return {static_cast<uint32_t>(frame.width * s), static_cast<uint32_t>(frame.height * s)};
}

double GtkNativeWindow::scale_factor() const { return scale(); }
// GDK's state, not GtkWindow's copy of it: that copy is updated after our handlers have run.
bool GtkNativeWindow::is_maximized() const {
  // Before realization GDK has no state to give, while GtkWindow already remembers a maximize that
  // was asked for.
  return gtk_widget_get_realized(GTK_WIDGET(window_)) ? (state() & GDK_WINDOW_STATE_MAXIMIZED) != 0
                                                      : gtk_window_is_maximized(window_);
}
bool GtkNativeWindow::is_minimized() const { return state() & GDK_WINDOW_STATE_ICONIFIED; }
bool GtkNativeWindow::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }
bool GtkNativeWindow::is_decorated() const { return gtk_window_get_decorated(window_); }
bool GtkNativeWindow::is_fullscreen() const { return state() & GDK_WINDOW_STATE_FULLSCREEN; }
bool GtkNativeWindow::is_focused() const { return gtk_window_is_active(window_); }
bool GtkNativeWindow::is_resizable() const { return gtk_window_get_resizable(window_); }
bool GtkNativeWindow::is_closable() const { return gtk_window_get_deletable(window_); }
bool GtkNativeWindow::is_always_on_top() const { return state() & GDK_WINDOW_STATE_ABOVE; }
bool GtkNativeWindow::is_enabled() const { return gtk_widget_get_sensitive(GTK_WIDGET(window_)); }

std::string GtkNativeWindow::title() const {
  const char* t = gtk_window_get_title(window_);
  return t ? t : "";
}

// Dark if the application preference is set or the theme name ends in "-dark" or ":dark" in any
// case, so "Adwaita-dark" and "Adwaita:dark" both count.
bool GtkNativeWindow::prefers_dark() const {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return false;
  gboolean dark = FALSE;
  gchar* theme = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &theme, nullptr);
  // g_object_get returns a copy of the string, which this handle frees on each return below.
  GCharPtr owned(theme);
  if (dark) return true;
  if (!theme) return false;
  GCharPtr lower(g_ascii_strdown(theme, -1));
  return g_str_has_suffix(lower.get(), "-dark") || g_str_has_suffix(lower.get(), ":dark");
}

std::optional<Monitor> GtkNativeWindow::current_monitor() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : nullptr;
  if (!monitor) return std::nullopt;
  return to_monitor(monitor, monitor_index(display, monitor));
}

std::optional<Monitor> GtkNativeWindow::primary_monitor() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) return std::nullopt;
  return to_monitor(monitor, monitor_index(display, monitor));
}

std::optional<PhysicalPosition> GtkNativeWindow::cursor_position() const {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  const int s = scale();
  return PhysicalPosition{x * s, y * s};
}

void GtkNativeWindow::set_decorations(bool on) { gtk_window_set_decorated(window_, on); }

// Integer division rounds towards zero to whole logical units: x 101 at scale 2 asks for 50, which
// reads back as 100.
void GtkNativeWindow::set_outer_position(PhysicalPosition p) {
  const int s = scale();
  gtk_window_move(window_, p.x / s, p.y / s);
}

void GtkNativeWindow::set_inner_size(PhysicalSize size) {
  const int s = scale();
  const int w = static_cast<int>(size.width / s), h = static_cast<int>(size.height / s);
  // GTK wants sizes above zero. A size smaller than the scale, such as 1 pixel at scale 2, divides
  // to 0 and is ignored.
  if (w > 0 && h > 0) gtk_window_resize(window_, w, h);
}

void GtkNativeWindow::maximize() { gtk_window_maximize(window_); }

void GtkNativeWindow::set_fullscreen(bool on) {
  if (on)
    gtk_window_fullscreen(window_);
  else
    gtk_window_unfullscreen(window_);
}

void GtkNativeWindow::show() { gtk_widget_show_all(GTK_WIDGET(window_)); }
void GtkNativeWindow::focus() { gtk_window_present(window_); }

void GtkNativeWindow::toggle_maximize() {
  if (is_maximized())
    gtk_window_unmaximize(window_);
  else
    gtk_window_maximize(window_);
}

// Hands a button press on the page over to the window manager as a window move. It needs the press
// noted by on_button_press and uses it up, so a second call without a new press returns false.
bool GtkNativeWindow::start_dragging() {
  const std::optional<Press> press = press_;
  // The window manager takes the pointer over: the release never reaches the page.
  press_.reset();
  GdkWindow* gdk = window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  GdkSeat* seat = gdk ? gdk_display_get_default_seat(gdk_window_get_display(gdk)) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  // GDK has modifier masks for buttons 1 to 5 only, and the shift below relies on that range.
  if (!press || !pointer || press->button < 1 || press->button > 5) return false;
  // Only while the button is really down, as the display server sees it: a press whose release
  // went elsewhere, or one made up inside the toolkit, would leave the window stuck to the pointer.
  GdkModifierType buttons{};
  gdk_window_get_device_position(gdk, pointer, nullptr, nullptr, &buttons);
  // The masks are consecutive bits: button 3 shifts the first mask by 2, which gives
  // GDK_BUTTON3_MASK.
  if (!(buttons & (GDK_BUTTON1_MASK << (press->button - 1)))) return false;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_, static_cast<gint>(press->button), x, y, press->time);
  return true;
}

gboolean GtkNativeWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  static_cast<GtkNativeWindow*>(self)->press_ = Press{event->button, event->time};
  // FALSE lets the event go on to the web view, so the page still sees the click.
  return FALSE;
}

gboolean GtkNativeWindow::on_button_release(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  // Only the release of the remembered button ends the press: with button 1 held, letting go of
  // button 3 changes nothing.
  if (w->press_ && w->press_->button == event->button) w->press_.reset();
  return FALSE;
}

// The window system places a newly shown window in a burst of events; it is in place once the
// burst has been quiet for a moment.
constexpr guint kSettleMs = 100;

// Runs on configure, state and map events. Before the map it does nothing; after it, each event
// restarts the wait, so events at 0, 40 and 90 ms lead to Placed at about 190 ms. Once placed,
// changes go straight to report_changes.
void GtkNativeWindow::changed() {
  if (placed_) {
    report_changes();
    return;
  }
  if (!mapped_) return;
  if (pending_) g_source_remove(pending_);
  pending_ = g_timeout_add(
      kSettleMs,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<GtkNativeWindow*>(data);
        // Cleared first, because the source ends with this call and its id must not be removed
        // again later.
        self->pending_ = 0;
        // Where the window system first put the window: the restore's own doing, not the user's.
        self->placed_ = true;
        // These become the baseline for later comparisons, so the first placement is not reported
        // as a move or resize.
        self->last_position_ = self->outer_position();
        self->last_size_ = self->inner_size();
        self->sink_({.kind = WindowEvent::Kind::Placed});
        return G_SOURCE_REMOVE;
      },
      this);
}

// Each change is reported as it comes, in order, with the states of that moment. A window
// manager maximizes a window in steps (it takes the border away, resizes, moves to the corner),
// each one a move: a maximized window's place is reported once it has stayed put for a moment,
// so that one maximize is one move, as where the system reports it in one message.
void GtkNativeWindow::report_changes() {
  if (!window_) return;
  const bool maximized = is_maximized();
  const PhysicalSize size = inner_size();
  if (maximized) {
    // Each further step of the maximize starts the wait anew, so only the last position is
    // reported.
    if (settling_) g_source_remove(settling_);
    settling_ = g_timeout_add(
        kSettleMs,
        +[](gpointer data) -> gboolean {
          auto* self = static_cast<GtkNativeWindow*>(data);
          self->settling_ = 0;
          if (self->window_ && self->is_maximized()) self->report_move();
          return G_SOURCE_REMOVE;
        },
        this);
  } else {
    // Leaving the maximized state drops a move still waiting; the current position is reported at
    // once instead.
    if (settling_) g_source_remove(settling_);
    settling_ = 0;
    report_move();
  }
  // Sizes are not held back, so while maximizing Resized can reach the sink before the Moved that
  // belongs to it.
  if (size != last_size_) {
    last_size_ = size;
    sink_({.kind = WindowEvent::Kind::Resized, .size = size});
  }
}

void GtkNativeWindow::report_move() {
  const PhysicalPosition position = outer_position();
  if (position == last_position_) return;
  // Stored before the sink is called, so that a change reported from within the sink is compared
  // with the new position.
  last_position_ = position;
  sink_({.kind = WindowEvent::Kind::Moved, .position = position});
}

gboolean GtkNativeWindow::on_configure(GtkWidget*, GdkEvent*, gpointer self) {
  // The event's own numbers are not used: changed reads place and size back from the window, so
  // all signals share one path.
  static_cast<GtkNativeWindow*>(self)->changed();
  return FALSE;
}

gboolean GtkNativeWindow::on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self) {
  static_cast<GtkNativeWindow*>(self)->changed();
  return FALSE;
}

gboolean GtkNativeWindow::on_map(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  // Set before changed is called, which would otherwise return at once and never start the wait
  // for Placed.
  w->mapped_ = true;
  w->changed();
  return FALSE;
}

gboolean GtkNativeWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  // A maximize still settling when the window closes is reported now, or its move would be lost.
  if (w->settling_) {
    g_source_remove(w->settling_);
    w->settling_ = 0;
    if (w->is_maximized()) w->report_move();
  }
  // Sent while the window still exists, so the receiver can still read its place, size and states.
  w->sink_({.kind = WindowEvent::Kind::CloseRequested});
  return FALSE;  // let it close
}

// Stops both timers and disconnects the handlers before window_ is cleared, so no later callback
// reaches a destroyed window. The object itself lives on until its owner deletes it.
void GtkNativeWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<GtkNativeWindow*>(self);
  if (w->pending_) g_source_remove(w->pending_);
  if (w->settling_) g_source_remove(w->settling_);
  w->pending_ = w->settling_ = 0;
  g_signal_handlers_disconnect_by_data(w->window_, w);
  w->window_ = nullptr;
}

}  // namespace kithra::gtk
