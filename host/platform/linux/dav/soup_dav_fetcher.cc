/*
 * Sends one DAV request at a time through a shared libsoup session and waits for the whole answer.
 * Faults below HTTP become one of a few fixed error words, while an HTTP error status such as 404
 * is an ordinary reply for the caller to judge. GLib objects and buffers are held in unique_ptrs
 * with matching deleters, so early returns release them.
 */
#include "soup_dav_fetcher.h"

#include <libsoup/soup.h>

namespace kithra::linux_platform {

namespace {

// Seconds a request may wait for the server before it counts as a network fault. Generous: a
// server's first listing of a large book can take most of a minute while it fills its caches.
constexpr guint kTimeoutSeconds = 120;

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
struct GObjectUnref {
  void operator()(void* o) const { g_object_unref(o); }
};
struct GBytesUnref {
  void operator()(GBytes* b) const { g_bytes_unref(b); }
};
struct GFree {
  void operator()(char* p) const { g_free(p); }
};

// The domain is tested before the code because GLib error codes have meaning only within their
// domain. Whatever matches no case, a timeout included, counts as a network fault.
std::string_view fault_of(const GError* error) {
  if (error->domain == G_TLS_ERROR) return kDavCertificate;
  if (error->domain == G_RESOLVER_ERROR) return kDavNotFound;
  if (error->domain == G_IO_ERROR &&
      (error->code == G_IO_ERROR_CONNECTION_REFUSED || error->code == G_IO_ERROR_HOST_UNREACHABLE ||
       error->code == G_IO_ERROR_NETWORK_UNREACHABLE || error->code == G_IO_ERROR_NOT_FOUND))
    return kDavNotFound;
  return kDavNetwork;
}

// A missing header and an empty one both come out as an empty string.
std::string header(SoupMessageHeaders* headers, const char* name) {
  const char* value = soup_message_headers_get_one(headers, name);
  return value != nullptr ? value : "";
}

class SoupDavFetcher final : public DavFetcher {
 public:
  SoupDavFetcher() : session_(soup_session_new()) { soup_session_set_timeout(session_.get(), kTimeoutSeconds); }

  Result<DavHttpReply> fetch(const DavHttpRequest& request) override {
    // soup_message_new gives null for a URL it cannot parse.
    std::unique_ptr<SoupMessage, GObjectUnref> message(soup_message_new(request.method.c_str(), request.url.c_str()));
    if (!message) return Error{std::string(kDavNotFound)};
    // A redirect comes back as its own 3xx reply, with `location` filled in for the caller to act
    // on.
    soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
    SoupMessageHeaders* out = soup_message_get_request_headers(message.get());
    std::string content_type;
    for (const auto& [name, value] : request.headers) {
      // Held back because libsoup sets this header together with the body; a request without a
      // body therefore sends none. Header names are compared without regard to case.
      if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
        content_type = value;
      else
        soup_message_headers_replace(out, name.c_str(), value.c_str());
    }
    // The flag, not the size, decides: an empty body is still set as a body.
    if (request.has_body) {
      std::unique_ptr<GBytes, GBytesUnref> body(g_bytes_new(request.body.data(), request.body.size()));
      soup_message_set_request_body_from_bytes(message.get(), content_type.empty() ? nullptr : content_type.c_str(),
                                               body.get());
    }
    GError* raw_error = nullptr;
    std::unique_ptr<GBytes, GBytesUnref> bytes(
        soup_session_send_and_read(session_.get(), message.get(), nullptr, &raw_error));
    std::unique_ptr<GError, GErrorFree> error(raw_error);
    // `bytes` is null after a failure, so this return must come before anything reads the reply.
    if (error) return Error{std::string(fault_of(error.get()))};

    DavHttpReply reply;
    reply.status = static_cast<int>(soup_message_get_status(message.get()));
    std::unique_ptr<char, GFree> uri(g_uri_to_string(soup_message_get_uri(message.get())));
    reply.url = uri ? uri.get() : request.url;
    SoupMessageHeaders* in = soup_message_get_response_headers(message.get());
    reply.etag = header(in, "ETag");
    reply.location = header(in, "Location");
    reply.content_type = header(in, "Content-Type");
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    // The page reads the answer as UTF-8 text: bytes that are not are replaced, never passed on raw.
    std::unique_ptr<char, GFree> text(g_utf8_make_valid(data != nullptr ? data : "", static_cast<gssize>(size)));
    // Copying up to the terminator loses nothing: given an explicit length, g_utf8_make_valid
    // treats zero bytes as invalid and replaces them too, so the bytes 'a', 0, 'b' become three
    // characters with U+FFFD in the middle.
    reply.body = text.get();
    return reply;
  }

 private:
  std::unique_ptr<SoupSession, GObjectUnref> session_;
};

}  // namespace

std::unique_ptr<DavFetcher> create_soup_dav_fetcher() { return std::make_unique<SoupDavFetcher>(); }

}  // namespace kithra::linux_platform
