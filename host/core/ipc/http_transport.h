#pragma once
// Commands posted by pages over HTTP-shaped requests: the IPC scheme inside the desktop window
// and the loopback server share this. Nothing runs without the page's invoke key, and the
// request's Origin, set by the engine, goes to the router's permission check: no CORS preflight
// protects a custom scheme, so these are the only gates.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command_router.h"

namespace kithra {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;
  std::string path;  // as received: "/" + percent-encoded command name
  Headers headers;
  std::string body;
  std::optional<std::string> header(std::string_view name) const;  // case-insensitive
};

struct HttpAnswer {
  int status = 200;
  Headers headers;
  std::string body;
};

inline constexpr std::string_view kCallbackHeader = "Kithra-Callback";
inline constexpr std::string_view kErrorHeader = "Kithra-Error";
inline constexpr std::string_view kInvokeKeyHeader = "Kithra-Invoke-Key";
inline constexpr std::string_view kStatusHeader = "Kithra-Invoke-Status";
// A page that can inflate gzip says so; large JSON answers then travel compressed, because the
// web view hands a custom-scheme answer to the page a few kilobytes per main-loop turn.
inline constexpr std::string_view kAcceptEncodingHeader = "Kithra-Accept-Encoding";
inline constexpr std::string_view kEncodingHeader = "Kithra-Encoding";
inline constexpr size_t kCompressAbove = size_t{32} * 1024;
// A page that turns query rows sent as tables back into objects says so (see InvokeRequest); an
// answer that holds tables says so too.
inline constexpr std::string_view kAcceptRowsHeader = "Kithra-Accept-Rows";
inline constexpr std::string_view kRowsHeader = "Kithra-Rows";

struct PageIdentity {
  std::string origin;  // the origin of the host's own pages; the only one answers are shared with
  std::string window_label = "main";
  std::string webview_label = "main";
};

class HttpTransport {
 public:
  HttpTransport(const CommandRouter& router, std::string invoke_key, PageIdentity page);

  // Calls `done` once, possibly later and from another thread.
  void handle(const HttpRequest& request, std::function<void(HttpAnswer)> done) const;
  // The same for a request from the window labelled `window_label` (and its one web view), as the
  // shell knows it: where several windows share the scheme, only the shell can say which one
  // sent it, and the permission table answers for that window.
  void handle(const HttpRequest& request, const std::string& window_label, std::function<void(HttpAnswer)> done) const;

  const std::string& invoke_key() const { return invoke_key_; }

 private:
  HttpAnswer refusal(int status, std::string_view text) const;
  Headers cors_headers() const;

  const CommandRouter& router_;
  std::string invoke_key_;
  PageIdentity page_;
};

}  // namespace kithra
