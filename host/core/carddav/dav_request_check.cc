/*
 * Decides whether a page's request may go out, and builds it if so. dav_origin reduces a URL to a
 * comparable scheme, host and port, using is_loopback_host to decide whether plain http is
 * allowed. dav_request_from runs the same reduction on the requested URL and compares the result,
 * as text, with the origin passed in. That comparison relies on the allowed origin having come
 * from dav_origin too, as connect arranges. The first failed check ends the work with an error,
 * and nothing here keeps state.
 */
#include "dav_request_check.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kithra {

namespace {

// Matched exactly as written, so "get" is refused while "GET" passes.
constexpr std::array<std::string_view, 5> kMethods{"PROPFIND", "REPORT", "GET", "PUT", "DELETE"};
// Keep these in lower case: names are lowered before the lookup, so an entry with a capital would
// never match.
constexpr std::array<std::string_view, 5> kHeaders{"authorization", "depth", "content-type", "if-match",
                                                   "if-none-match"};

// The unsigned char parameter matters: std::tolower is undefined for negative values, which bytes
// above 127 can be where char is signed.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Empty text is not a number here, which is what rejects a gap between dots such as "127..0.1".
bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

Error refused(std::string_view why) { return Error{format_text("carddav request refused: {}", {why})}; }

}  // namespace

bool is_loopback_host(std::string_view host) {
  const std::string h = lower(host);
  if (h == "localhost" || h == "[::1]" || h == "::1") return true;
  // ".localhost" is 10 characters long, so at least one more must stand before it.
  if (h.size() > 10 && h.ends_with(".localhost")) return true;
  // 127.0.0.0/8, written as four decimal parts.
  if (!h.starts_with("127.")) return false;
  int parts = 0;
  size_t start = 0;
  while (start <= h.size()) {
    const size_t dot = std::min(h.find('.', start), h.size());
    const std::string_view part = std::string_view(h).substr(start, dot - start);
    // The length test comes before std::stoi, which throws on a number too large for an int.
    if (!all_digits(part) || part.size() > 3 || std::stoi(std::string(part)) > 255) return false;
    ++parts;
    start = dot + 1;
  }
  return parts == 4;
}

Result<std::string> dav_origin(std::string_view url) {
  const size_t sep = url.find("://");
  if (sep == std::string_view::npos) return refused("not an address");
  const std::string scheme = lower(url.substr(0, sep));
  if (scheme != "https" && scheme != "http") return refused("only http and https");
  const std::string_view rest = url.substr(sep + 3);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.empty() || authority.find('@') != std::string_view::npos) return refused("not an address");
  std::string_view host = authority;
  std::string_view port;
  // A bracketed IPv6 host contains colons itself, so its port is looked for only after the closing
  // bracket; searching for the last colon would split "[::1]" in the middle.
  if (authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return refused("not an address");
    host = authority.substr(0, close + 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return refused("not an address");
      port = after.substr(1);
    }
  } else if (const size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty() || (!port.empty() && !all_digits(port))) return refused("not an address");
  if (scheme == "http" && !is_loopback_host(host)) return refused("plain http only to this machine");
  // Ports are compared as text, so "0443" is kept as written. A colon with nothing after it counts
  // as the default port.
  const bool default_port = port.empty() || (scheme == "https" && port == "443") || (scheme == "http" && port == "80");
  std::string origin = scheme;
  origin += "://";
  origin += lower(host);
  if (!default_port) {
    origin += ':';
    origin.append(port);
  }
  return origin;
}

Result<DavHttpRequest> dav_request_from(const CommandArgs& args, std::string_view allowed_origin) {
  DavHttpRequest request;
  auto method = args.string("method");
  if (!method || std::find(kMethods.begin(), kMethods.end(), *method) == kMethods.end())
    return Error{bad_argument("carddav request", "method", "PROPFIND, REPORT, GET, PUT or DELETE")};
  request.method = *method;
  auto url = args.string("url");
  if (!url) return Error{bad_argument("carddav request", "url", "a text")};
  auto origin = dav_origin(*url);
  if (!origin) return Error{origin.error()};
  // An empty allowed origin means that no server has been connected yet.
  if (allowed_origin.empty() || *origin != allowed_origin) return refused("not the connected server");
  request.url = *url;
  if (const auto* headers = args.value("headers"); headers != nullptr) {
    if (!headers->IsObject()) return Error{bad_argument("carddav request", "headers", "an object of texts")};
    for (const auto& h : headers->GetObject()) {
      if (!h.value.IsString()) return Error{bad_argument("carddav request", "headers", "an object of texts")};
      const std::string name(h.name.GetString(), h.name.GetStringLength());
      const std::string value(h.value.GetString(), h.value.GetStringLength());
      // Only the lookup ignores case; the name is passed on in the page's own spelling.
      if (std::find(kHeaders.begin(), kHeaders.end(), lower(name)) == kHeaders.end())
        return refused(format_text("header {}", {name}));
      // A line break inside a value could begin a further header line, getting round the list of
      // names above.
      if (value.find_first_of("\r\n") != std::string::npos) return refused("line break in a header");
      request.headers.emplace_back(name, value);
    }
  }
  if (args.has("body")) {
    auto body = args.string("body");
    if (!body) return Error{bad_argument("carddav request", "body", "a text")};
    // A body of exactly kMaxDavBody bytes, 8388608, still passes.
    if (body->size() > kMaxDavBody) return refused("body too large");
    request.body = std::move(*body);
    // Set even for an empty text, so that an empty body stays distinct from no body.
    request.has_body = true;
  }
  return request;
}

}  // namespace kithra
