/*
 * Turns HTTP-shaped requests into command calls and command responses back into HTTP answers. A
 * request passes the method, Origin, invoke key, content type and callback checks in that order,
 * and the first failure answers at once without reaching the router. What passes is dispatched,
 * and the closure given to the router builds the answer whenever the response arrives. Refusals
 * and command answers carry the same CORS headers.
 */
#include "http_transport.h"

#include <algorithm>
#include <cctype>

#include "../text.h"
#include "gzip.h"

namespace kithra {

std::optional<std::string> HttpRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    // The first matching header wins if a name is repeated.
    if (iequals(k, name)) return v;
  }
  return std::nullopt;
}

namespace {

// Accepts one to ten digits with no sign or space, enough for 4294967295, and does not check the
// value itself.
bool is_number(const std::optional<std::string>& v) {
  return v && !v->empty() && v->size() <= 10 &&
         std::all_of(v->begin(), v->end(), [](unsigned char c) { return std::isdigit(c); });
}

// "application/json; charset=utf-8" → "application/json"
std::string media_type(const std::optional<std::string>& v) {
  if (!v) return {};
  // With no ';', find returns npos and substr keeps the whole value.
  std::string t = v->substr(0, v->find(';'));
  t.erase(std::remove_if(t.begin(), t.end(), [](unsigned char c) { return std::isspace(c); }), t.end());
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
  return t;
}

// Compares secrets without leaking through timing where the first byte differs.
bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // OR keeps every differing bit, so the loop runs to the end wherever the difference lies; only
  // the length check returns early.
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

// The router is held by reference and must outlive the transport.
HttpTransport::HttpTransport(const CommandRouter& router, std::string invoke_key, PageIdentity page)
    : router_(router), invoke_key_(std::move(invoke_key)), page_(std::move(page)) {}

Headers HttpTransport::cors_headers() const {
  // Names the host's own origin whatever the request's Origin was. A page's script can read the
  // Kithra headers of a cross-origin answer only if they are exposed here.
  return {{"Access-Control-Allow-Origin", page_.origin},
          {"Access-Control-Expose-Headers",
           std::string(kStatusHeader) + ", " + std::string(kEncodingHeader) + ", " + std::string(kRowsHeader)},
          {"Vary", "Origin"}};
}

HttpAnswer HttpTransport::refusal(int status, std::string_view text) const {
  HttpAnswer answer{status, cors_headers(), std::string(text)};
  answer.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  return answer;
}

void HttpTransport::handle(const HttpRequest& request, std::function<void(HttpAnswer)> done) const {
  handle(request, page_.window_label, std::move(done));
}

void HttpTransport::handle(const HttpRequest& request, const std::string& window_label,
                           std::function<void(HttpAnswer)> done) const {
  // Answered before the key check, because a browser's preflight names the custom headers without
  // sending their values.
  if (request.method == "OPTIONS") {
    HttpAnswer answer{204, cors_headers(), {}};
    answer.headers.emplace_back("Access-Control-Allow-Methods", "POST, OPTIONS");
    answer.headers.emplace_back("Access-Control-Allow-Headers",
                                "Content-Type, Kithra-Callback, Kithra-Error, Kithra-Invoke-Key, "
                                "Kithra-Accept-Encoding, Kithra-Accept-Rows");
    done(std::move(answer));
    return;
  }
  if (request.method != "POST") {
    done(refusal(405, "only POST and OPTIONS are allowed"));
    return;
  }
  auto origin = request.header("Origin");
  if (!origin) {
    done(refusal(403, "missing Origin header"));
    return;
  }
  auto key = request.header(kInvokeKeyHeader);
  if (!key || !same_key(*key, invoke_key_)) {
    done(refusal(403, "invalid invoke key"));
    return;
  }
  auto type = media_type(request.header("Content-Type"));
  if (type != "application/json" && type != "application/octet-stream") {
    done(refusal(400, "content type must be application/json or application/octet-stream"));
    return;
  }
  // Only the form is checked; the numbers go no further, as the answer returns through `done`.
  if (!is_number(request.header(kCallbackHeader)) || !is_number(request.header(kErrorHeader))) {
    done(refusal(400, "callback and error headers must hold numbers"));
    return;
  }

  std::string_view path = request.path;
  // Drops one slash, so "/plugin%3Asql%7Cload" becomes the command "plugin:sql|load".
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // The origin is the one the request carries, not page_.origin, so that the permission check
  // judges the actual caller.
  InvokeRequest invoke{
      .command = percent_decode_utf8(path),
      .window_label = window_label,
      .webview_label = window_label,
      .origin = *origin,
      .payload = request.body,
      .binary = type == "application/octet-stream",
  };
  // An empty JSON body stands for no arguments; an empty binary body stays empty.
  if (!invoke.binary && invoke.payload.empty()) invoke.payload = "{}";
  const auto rows = request.header(kAcceptRowsHeader);
  invoke.rows_as_tables = rows && rows->find("tables") != std::string::npos;

  auto headers = cors_headers();
  const auto accepts = request.header(kAcceptEncodingHeader);
  const bool gzip_ok = accepts && accepts->find("gzip") != std::string::npos;
  // The closure owns all it needs, since it may run after this method has returned. `invoke` is a
  // local passed by reference, so a handler that answers later must copy what it uses from it.
  router_.dispatch(
      invoke, [done = std::move(done), headers = std::move(headers), gzip_ok](InvokeResponse response) mutable {
        // Runs on the thread that answered, not the window's.
        if (gzip_ok && !response.binary && response.body.size() > kCompressAbove) {
          // A body of exactly 32768 bytes still goes plain. If compression fails, the body stays
          // as it was and no encoding header is added.
          if (auto packed = gzip_compress(response.body)) {
            response.body = std::move(*packed);
            headers.emplace_back(std::string(kEncodingHeader), "gzip");
          }
        }
        if (response.rows_as_tables) headers.emplace_back(std::string(kRowsHeader), "tables");
        // A failed command also gets status 200; the status header tells it apart, while 4xx means
        // the request never reached the router.
        HttpAnswer answer{200, std::move(headers), std::move(response.body)};
        answer.headers.emplace_back(std::string(kStatusHeader), response.ok ? "ok" : "error");
        answer.headers.emplace_back("Content-Type", response.binary ? "application/octet-stream" : "application/json");
        done(std::move(answer));
      });
}

}  // namespace kithra
