/*
 * Turns requests on the IPC scheme into HttpRequest values, passes them to the transport with the
 * label of the window that sent them, and finishes them with its answer. The answer may come later
 * and from another thread, so the request is kept alive by a reference and completed on the main
 * loop. The transport is held by reference and must outlive the web context.
 */
#include "ipc_scheme.h"

#include "../../core/config.h"
#include "glib_handles.h"
#include "scheme_response.h"

namespace kithra::gtk {

namespace {

std::string read_body(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  // The call above hands the stream over, so this handle releases it once the body is read.
  GObjectPtr<GInputStream> owned(stream);
  char chunk[64 * 1024];
  for (;;) {
    gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
    // Zero is the end of the stream and a negative count an error; both end the loop with the
    // bytes read so far.
    if (n <= 0) break;
    body.append(chunk, static_cast<size_t>(n));
  }
  return body;
}

HttpRequest to_http_request(WebKitURISchemeRequest* request) {
  HttpRequest http;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  http.method = method ? method : "GET";
  // The path comes still percent-encoded; the transport decodes the command name.
  http.path = webkit_uri_scheme_request_get_path(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char *name, *value;
    while (soup_message_headers_iter_next(&iter, &name, &value)) http.headers.emplace_back(name, value);
  }
  http.body = read_body(request);
  return http;
}

struct IpcScheme {
  const HttpTransport& transport;
  ViewLabel label_of;
};

}  // namespace

void register_ipc_scheme(WebKitWebContext* context, const HttpTransport& transport, ViewLabel label_of) {
  const std::string scheme(kIpcScheme);
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer data) {
        const auto& ipc = *static_cast<const IpcScheme*>(data);
        WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
        const std::string label = view ? ipc.label_of(view) : std::string();
        // WebKit's own reference may be gone when the answer arrives; this one is dropped right
        // after the request is finished.
        g_object_ref(request);
        ipc.transport.handle(to_http_request(request), label, [request](HttpAnswer answer) {
          // Commands may answer from a worker thread; WebKit wants the main thread.
          run_on_main([request, answer = std::move(answer)]() mutable {
            finish_scheme_request(request, answer.status, answer.headers, std::move(answer.body));
            g_object_unref(request);
          });
        });
      },
      new IpcScheme{transport, std::move(label_of)}, [](gpointer data) { delete static_cast<IpcScheme*>(data); });
  mark_scheme_secure(context, scheme.c_str());
}

}  // namespace kithra::gtk
