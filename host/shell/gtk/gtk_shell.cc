// The Linux shell: one GTK 3 window holding a WebKitGTK view of the interface.
#define G_LOG_DOMAIN "Kithra"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "../../core/config.h"
#include "../../core/ipc/invoke_key.h"
#include "../../core/ipc/start_script.h"
#include "../../core/languages.h"
#include "../../core/window/rendering.h"
#include "../shell.h"
#include "app_scheme.h"
#include "embedded_icon.h"
#include "glib_handles.h"
#include "ipc_scheme.h"
#include "message_channel.h"
#include "native_window_gtk.h"
#include "page_windows.h"

#ifndef KITHRA_DEVTOOLS
// Off unless the build sets it; create_window passes it on as the web view's developer extras
// setting.
#define KITHRA_DEVTOOLS 0
#endif

namespace kithra {

namespace {

// Asks GLib's own log writer, so whatever makes g_debug output of this domain visible also turns
// on the paint probe and the copying of console messages to stdout.
bool debug_logging() { return !g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, G_LOG_DOMAIN); }

void set_preferred_languages(WebKitWebContext* context) {
  std::vector<std::string> names;
  for (const gchar* const* n = g_get_language_names(); *n; ++n) names.emplace_back(*n);
  auto tags = bcp47_languages(names);
  if (tags.empty()) tags.emplace_back("en-US");  // an unset locale would otherwise read as "C"
  // These pointers borrow from `tags`, which must not change or go away before the call below; the
  // closing null ends the list for WebKit.
  std::vector<const gchar*> list;
  list.reserve(tags.size());
  for (const auto& t : tags) list.push_back(t.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, list.data());
}

// Reports when the page has loaded and when its first frame after that reached the screen, for
// `make run`'s screenshot and the start-up benchmark. Silent unless debug logging is on.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED || !debug_logging()) return;
  g_debug("page loaded");
  // A callback of requestAnimationFrame runs before its frame is painted, so the nested second one
  // runs only when the first frame has been through. The result is an absolute time in
  // milliseconds, since timeOrigin is counted from the Unix epoch.
  static const char* probe =
      "return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => "
      "r(performance.timeOrigin + performance.now()))));";
  webkit_web_view_call_async_javascript_function(
      view, probe, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        gtk::GObjectPtr<JSCValue> value(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
        // A failed call gives a null value here, and then nothing is logged.
        if (value && jsc_value_is_number(value.get())) g_debug("first paint at %.3f", jsc_value_to_double(value.get()));
      },
      nullptr);
}

// Tells the page to open a contact. The id goes in as an argument of the function, never as part
// of its text.
void open_contact_in_page(WebKitWebView* view, const std::string& contact_id) {
  static const char* script =
      "window.dispatchEvent(new CustomEvent('kithra:open-contact', { detail: contactId })); return true;";
  // Each key of this dictionary becomes a parameter of the function, so "contactId" must match the
  // name the script uses. Quotes or code inside an id stay plain text that way.
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "contactId", "s", contact_id.c_str());
  webkit_web_view_call_async_javascript_function(view, script, -1, g_variant_dict_end(&args), nullptr, nullptr, nullptr,
                                                 nullptr, nullptr);
}

// Owns what the callbacks of the context, the view and the window reach through `this`, so it has
// to stay in place while the main loop runs. The members are filled by run in a fixed order,
// because create_context and create_window read those set before them.
class GtkShell final : public Shell {
 public:
  Result<int> run(App& app) override;

 private:
  WebKitWebContext* create_context(App& app);
  GtkWidget* create_window(const WindowConfig& config, WebKitWebContext* context, bool automation);

  // One key for the life of the shell: the start script gives it to the page, and both the
  // transport and the message channel are built with the same value.
  std::string invoke_key_ = new_invoke_key();
  std::unique_ptr<HttpTransport> transport_;
  std::unique_ptr<gtk::PageWindows> pages_;
  gtk::MessageChannel channel_;
  // Not owned: the window holds the view as its child. It stays null until create_window has run,
  // which callbacks registered earlier allow for by reading it only when called.
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<gtk::GtkNativeWindow> main_window_;
  Acceleration acceleration_ = Acceleration::Default;
};

// Builds the context with its data and cache below the profile folder, or with an ephemeral store
// when there is no such folder. transport_ must be set already, as it is dereferenced here. The
// caller owns the result.
WebKitWebContext* GtkShell::create_context(App& app) {
  auto profile = webview_profile_folder(app.env());
  const std::string data_dir = profile ? profile->string() : std::string();
  const std::string cache_dir = profile ? (*profile / "cache").string() : std::string();
  gtk::GObjectPtr<WebKitWebsiteDataManager> manager(
      profile ? webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                                cache_dir.c_str(), nullptr)
              : webkit_website_data_manager_new_ephemeral());
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager.get());
  set_preferred_languages(context);
  gtk::register_app_scheme(context, app.assets(), app.content_policy());
  // Commands are answered for the window that sent them: the main window by its label, a page
  // window by its own, which the permission table grants nothing.
  gtk::register_ipc_scheme(context, *transport_,
                           [this, main = std::string(app.config().main_window.label)](WebKitWebView* view) {
                             // Both members are read when a request comes in, not at registration:
                             // at that point neither view_ nor pages_ has been set. An unknown
                             // view gets an empty label.
                             if (view == view_) return main;
                             return pages_ ? pages_->label_of(view) : std::string();
                           });
  return context;
}

// Builds the window and its web view and returns it unshown, so that run can restore the saved
// place first. It sets view_ and the channel's view as it goes, and reads acceleration_, which
// must be chosen before.
GtkWidget* GtkShell::create_window(const WindowConfig& config, WebKitWebContext* context, bool automation) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  const std::string title(config.title);
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);
  GdkGeometry geometry{};
  geometry.min_width = config.min_width;
  geometry.min_height = config.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window), config.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), config.decorations);
  gtk_window_set_accept_focus(GTK_WINDOW(window), config.focused);
  // A failed decode gives null and leaves the window without an icon of its own; otherwise the
  // window takes its own reference and the handle drops ours.
  if (gtk::GObjectPtr<GdkPixbuf> icon(gtk::window_icon()); icon) gtk_window_set_icon(GTK_WINDOW(window), icon.get());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  StartScriptConfig script{.invoke_key = invoke_key_,
                           .ipc_base = std::string(kIpcBase),
                           .window_label = std::string(config.label),
                           .webview_label = std::string(config.label),
                           .channel = gtk::kChannelName,
                           .flat_paint = acceleration_ == Acceleration::Off};
  // Injected at document start, so that the key and labels are there before the page's own scripts
  // run, and into the top frame only, so that embedded frames are not given the key.
  WebKitUserScript* user_script =
      webkit_user_script_new(start_script(script).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
  gtk::connect_message_channel(content, &channel_);

  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", KITHRA_DEVTOOLS ? TRUE : FALSE, "enable-javascript", TRUE,
      "enable-write-console-messages-to-stdout", debug_logging() ? TRUE : FALSE, nullptr);
  // Acceleration::Default matches neither branch and leaves WebKit's own policy in force.
  if (acceleration_ == Acceleration::Off) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  } else if (acceleration_ == Acceleration::On) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  }
  // Created through g_object_new because the context, the content manager and the automation flag
  // can only be given at construction.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                       "settings", settings, "is-controlled-by-automation", automation, nullptr));
  // The view holds its own references to both by now, so these drop only the ones from creation.
  g_object_unref(settings);
  g_object_unref(content);
  channel_.view = view_;
  gtk::track_page_origin(view_, &channel_);

  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  // window.close() from the page, or the automation session ending, closes the window.
  g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view_));
  return window;
}

// Starts the toolkit and the services, builds context, window and web view, then stays in the main
// loop until the window is destroyed. A missing display or a failed service returns an error
// before any window exists.
Result<int> GtkShell::run(App& app) {
  const auto& config = app.config();
  // Has to come before GTK starts, which takes the window class from the program name.
  g_set_prgname("kithra");
  const std::string product(config.product_name);
  g_set_application_name(product.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open a display (is DISPLAY set?)"};
  if (auto ready = app.services().setup_all(); !ready) return Error{ready.error()};

  const WindowConfig& main = config.main_window;
  PageIdentity page{.origin = std::string(kAppOrigin),
                    .window_label = std::string(main.label),
                    .webview_label = std::string(main.label)};
  // Comes before create_context, whose IPC scheme keeps a reference to this object.
  transport_ = std::make_unique<HttpTransport>(app.router(), invoke_key_, page);
  channel_ = {.router = &app.router(), .invoke_key = invoke_key_, .page = page, .view = nullptr, .page_origin = {}};

  // Automation (WebDriver) is opt-in and read once, at start.
  acceleration_ = choose_acceleration(app.env()("KITHRA_HARDWARE_ACCELERATION"), has_render_node());
  // Only the exact value "1" turns automation on: "true", "0" or an unset variable leave it off.
  const auto opt_in = app.env()("KITHRA_AUTOMATION");
  const bool automation = opt_in && *opt_in == "1";

  gtk::GObjectPtr<WebKitWebContext> context(create_context(app));
  pages_ = std::make_unique<gtk::PageWindows>(context.get(), automation);
  // The session is handed the existing main view instead of a new one. view_ is looked up when the
  // session asks for it, since the window is built only further down.
  if (automation) {
    webkit_web_context_set_automation_allowed(context.get(), TRUE);
    g_signal_connect(context.get(), "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer s) -> WebKitWebView* {
                                          return static_cast<GtkShell*>(s)->view_;
                                        }),
                                        self);
                     }),
                     this);
  }

  GtkWidget* window = create_window(main, context.get(), automation);
  pages_->watch(view_);
  // The sink dereferences main_window_, which is assigned only after the constructor returns. That
  // holds because the constructor just connects signals and reports nothing itself.
  main_window_ = std::make_unique<gtk::GtkNativeWindow>(
      GTK_WINDOW(window), GTK_WIDGET(view_), main,
      [this, &app](const WindowEvent& event) { app.services().window_event(*main_window_, event); });
  app.windows().add(*main_window_);
  // The only window: once it is gone, the application exits.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     // GtkNativeWindow connected its own destroy handler earlier, so it has
                     // already let go of the window when this one takes it out of the registry and
                     // ends the main loop.
                     auto* app = static_cast<App*>(data);
                     app->windows().remove(std::string(app->config().main_window.label));
                     gtk_main_quit();
                   }),
                   &app);
  // A notification the user activates brings the window up with its contact open.
  if (Notifier* notifier = app.notifier()) {
    // The callback keeps a bare window pointer, which is why it is cleared as soon as the main
    // loop returns.
    notifier->on_activated([this, window](const std::string& contact_id) {
      gtk_window_present(GTK_WINDOW(window));
      g_debug("notification activated");
      // An empty id only brings the window to the front.
      if (!contact_id.empty()) open_contact_in_page(view_, contact_id);
    });
  }
  const std::string entry = std::string(kAppOrigin) + "/" + std::string(main.url);
  webkit_web_view_load_uri(view_, entry.c_str());
  // Before the first show: the saved place, size and states go to the window system with the map.
  app.services().window_ready(*main_window_);
  // window_ready may already have shown the window; a window configured as hidden is left hidden
  // here.
  if (main.visible && !gtk_widget_get_visible(window)) {
    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));
  }

  gtk_main();
  if (Notifier* notifier = app.notifier()) notifier->on_activated(nullptr);  // the window has gone
  app.services().notify(AppEvent::Exit);
  return 0;
}

}  // namespace

std::unique_ptr<Shell> create_shell() { return std::make_unique<GtkShell>(); }

}  // namespace kithra
