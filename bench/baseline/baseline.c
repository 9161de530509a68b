/* The startup benchmark's yardstick: the least a GTK + WebKitGTK window can do to
 * show a page like Kithra's waiting screen. `make bench` times this against Kithra,
 * so it takes the same steps the real host takes on the way to its first frame:
 * a persistent profile, a secure custom scheme, a compiled-in page, and the same
 * "first paint at" log line (see log_first_paint). Keep it that minimal. */
#define G_LOG_DOMAIN "Kithra"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char INDEX_HTML[] =
    "<!doctype html>\n"
    "<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<title>Baseline</title>\n"
    "<style>\n"
    "html, body { margin: 0; height: 100%; overflow: hidden; }\n"
    "body { display: grid; place-items: center;\n"
    "  background: radial-gradient(circle at 50% 45%, #1d2233 0%, #10131c 55%, #07080c 100%); }\n"
    ".ring { width: 32px; height: 32px; box-sizing: border-box; border-radius: 50%;\n"
    "  border: 3px solid rgba(222, 168, 74, 0.2); border-top-color: #dea84a;\n"
    "  animation: spin 0.9s linear infinite; }\n"
    "@keyframes spin { to { transform: rotate(360deg); } }\n"
    "</style></head>\n"
    "<body><div class=\"ring\" role=\"progressbar\" aria-label=\"Loading\"></div></body></html>\n";

/* Resolves after the second animation frame, i.e. once the first frame has been
 * composited, and hands back that moment as epoch milliseconds. */
static const char FIRST_PAINT_JS[] =
    "new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => "
    "r(performance.timeOrigin + performance.now()))))";

static gboolean timing_wanted(void) {
  const char* domains = g_getenv("G_MESSAGES_DEBUG");
  return domains && (strstr(domains, "Kithra") || strstr(domains, "all"));
}

static void serve_scheme(WebKitURISchemeRequest* request, gpointer user_data) {
  (void)user_data;
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (g_strcmp0(path, "/index.html") != 0 && g_strcmp0(path, "/") != 0) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s not found", path);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  gsize length = sizeof INDEX_HTML - 1;
  GInputStream* stream = g_memory_input_stream_new_from_data(INDEX_HTML, (gssize)length, NULL);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, (gint64)length);
  webkit_uri_scheme_response_set_content_type(response, "text/html; charset=utf-8");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

static void log_first_paint(GObject* source, GAsyncResult* result, gpointer user_data) {
  (void)user_data;
  GError* error = NULL;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!value) {
    g_warning("first paint timing failed: %s", error->message);
    g_error_free(error);
    return;
  }
  if (jsc_value_is_number(value))
    g_debug("first paint at %.3f", jsc_value_to_double(value));
  else
    g_warning("first paint timing returned a non-number");
  g_object_unref(value);
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer user_data) {
  (void)user_data;
  if (event != WEBKIT_LOAD_FINISHED || !timing_wanted()) return;
  g_debug("page loaded");
  /* A plain evaluate would hand back the Promise itself; the async-function call
   * awaits it, so the number we get is the frame's time, not the script's. */
  char* body = g_strconcat("return ", FIRST_PAINT_JS, ";", NULL);
  webkit_web_view_call_async_javascript_function(view, body, -1, NULL, NULL, NULL, NULL, log_first_paint, NULL);
  g_free(body);
}

static gboolean quit_on_signal(gpointer user_data) {
  (void)user_data;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
  /* GLib sends debug lines to stdout by default; the bench reads stderr. */
  g_log_writer_default_set_use_stderr(TRUE);
  gtk_init(&argc, &argv);

  char* profile = g_build_filename(g_get_user_state_dir(), "kithra-bench-baseline", NULL);
  char* data_dir = g_build_filename(profile, "data", NULL);
  char* cache_dir = g_build_filename(profile, "cache", NULL);
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", cache_dir, NULL);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  webkit_web_context_register_uri_scheme(context, "baseline", serve_scheme, NULL, NULL);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "baseline");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Baseline");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  GtkWidget* view = webkit_web_view_new_with_context(context);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "baseline://localhost/index.html");
  gtk_widget_show_all(window);

  /* Leave through gtk_main so WebKit's helper processes are shut down with us. */
  g_unix_signal_add(SIGTERM, quit_on_signal, NULL);
  g_unix_signal_add(SIGINT, quit_on_signal, NULL);
  gtk_main();

  g_object_unref(context);
  g_object_unref(data);
  g_free(cache_dir);
  g_free(data_dir);
  g_free(profile);
  return 0;
}
