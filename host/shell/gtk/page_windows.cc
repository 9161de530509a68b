// Sorts a page's requests for new windows and builds the windows for those it accepts. The
// "decide-policy" and "create" signals of a watched view both lead to `open`, which picks a page
// window, the browser or a refusal from the URI. A page window's view is watched in turn, so its
// own requests take the same path. The `labels_` map names the views of open page windows, and
// `on_decide_policy` uses it to tell which views must stay on the interface's own pages.
#define G_LOG_DOMAIN "Kithra"

#include "page_windows.h"

#include "../../core/config.h"
#include "../../core/window/new_window.h"
#include "embedded_icon.h"
#include "glib_handles.h"

namespace kithra::gtk {

namespace {

constexpr int kPageWidth = 760;
constexpr int kPageHeight = 820;

// Any missing link in the chain gives an empty string, since a std::string must not be built from
// a null pointer.
std::string request_uri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

void open_in_browser(const std::string& uri) {
  GObjectPtr<GdkAppLaunchContext> launch(gdk_display_get_app_launch_context(gdk_display_get_default()));
  // The launch finishes after this function has returned, so the callback gets its own copy of the
  // URI and frees it; a failure is only logged.
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), G_APP_LAUNCH_CONTEXT(launch.get()), nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        GCharPtr uri(static_cast<gchar*>(data));
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
          g_warning("cannot open %s in the browser: %s", uri.get(), error->message);
          g_error_free(error);
        }
      },
      g_strdup(uri.c_str()));
}

// The window's title follows the page's.
void on_title(WebKitWebView* view, GParamSpec*, gpointer window) {
  const char* title = webkit_web_view_get_title(view);
  gtk_window_set_title(GTK_WINDOW(window), title && *title ? title : "Kithra");
}

}  // namespace

// Holds its own reference on the context until the destructor, because later page windows are
// created from it.
PageWindows::PageWindows(WebKitWebContext* context, bool automation)
    : context_(WEBKIT_WEB_CONTEXT(g_object_ref(context))), automation_(automation) {}

PageWindows::~PageWindows() {
  // Page windows can still be open at this point. Their handlers that carry `this` must go, or a
  // later "destroy" would erase from a map that no longer exists; the title and close handlers
  // carry the window and stay connected.
  for (const auto& [view, label] : labels_) g_signal_handlers_disconnect_by_data(view, this);
  g_object_unref(context_);
}

void PageWindows::watch(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "create", G_CALLBACK(on_create), this);
}

std::string PageWindows::label_of(WebKitWebView* view) const {
  auto it = labels_.find(view);
  return it == labels_.end() ? std::string() : it->second;
}

void PageWindows::open(const std::string& uri) {
  switch (new_window_target(uri, kAppOrigin)) {
    case NewWindowTarget::PageWindow: open_page_window(uri); break;
    case NewWindowTarget::Browser: open_in_browser(uri); break;
    case NewWindowTarget::Refused: g_debug("refused to open a window for %s", uri.c_str()); break;
  }
}

void PageWindows::open_page_window(const std::string& uri) {
  // The counter only goes up, so closing page-1 does not free its label: the next window is
  // page-2.
  const std::string label = "page-" + std::to_string(++opened_);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Kithra");
  gtk_window_set_default_size(GTK_WINDOW(window), kPageWidth, kPageHeight);
  if (GObjectPtr<GdkPixbuf> icon(window_icon()); icon) gtk_window_set_icon(GTK_WINDOW(window), icon.get());

  // A web view of its own, not one related to the page that asked: no script reaches the asking
  // page through `window.opener`, and its content manager holds neither the start script nor the
  // command channel.
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "is-controlled-by-automation", automation_, nullptr));
  // Recorded before the load starts, so `on_decide_policy` already knows the view as a page window
  // at its first navigation.
  labels_[view] = label;
  watch(view);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title), window);
  // Swapped, so that the window rather than the view is passed to gtk_widget_destroy when the page
  // closes itself.
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  // Destroying the window destroys the view inside it, and the entry must go then, as its key is a
  // bare pointer.
  g_signal_connect(view, "destroy", G_CALLBACK(+[](GtkWidget* v, gpointer self) {
                     static_cast<PageWindows*>(self)->labels_.erase(WEBKIT_WEB_VIEW(v));
                   }),
                   this);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, uri.c_str());
  gtk_widget_show_all(window);
  g_debug("opened %s in window %s", uri.c_str(), label.c_str());
}

gboolean PageWindows::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<PageWindows*>(data);
  // A response decision is not a navigation decision, so the cast below would not fit it; FALSE
  // leaves it to WebKit's default.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  const std::string uri =
      request_uri(webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Ignoring the decision keeps WebKit from opening anything itself, and TRUE tells it that the
    // matter is settled.
    webkit_policy_decision_ignore(decision);
    self->open(uri);
    return TRUE;
  }
  // A page window shows the interface's own pages only; its links elsewhere go to the browser.
  if (self->labels_.contains(view) && new_window_target(uri, kAppOrigin) != NewWindowTarget::PageWindow) {
    // The navigation is cancelled for browser and refused targets alike; a refused one then has no
    // further effect.
    webkit_policy_decision_ignore(decision);
    if (new_window_target(uri, kAppOrigin) == NewWindowTarget::Browser) open_in_browser(uri);
    return TRUE;
  }
  return FALSE;
}

// window.open() asks for the new view here. The page gets none back (as with "noopener"): the
// window opened for it, if any, has no tie to it.
GtkWidget* PageWindows::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  static_cast<PageWindows*>(self)->open(request_uri(action));
  return nullptr;
}

}  // namespace kithra::gtk
