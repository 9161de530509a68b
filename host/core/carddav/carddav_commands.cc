/*
 * Puts three commands on the router, which check the page's arguments on the calling thread and
 * answer a failed check at once. The two that need the network post the blocking fetch to worker_,
 * and the responder moves into the job, which answers when the fetch returns. connect stores a
 * normalised origin under mutex_, and request is held to that origin, so it is refused until a
 * connect has succeeded. reach neither reads nor changes the stored origin.
 */
#include "carddav_commands.h"

#include "../ipc/command_args.h"
#include "../ipc/json_text.h"
#include "dav_request_check.h"

namespace kithra {

namespace {

// An empty etag, location or content type is sent as null, so the page cannot tell a missing
// header from an empty one. The url and body stay texts even when empty.
std::string reply_json(const DavHttpReply& r) {
  return "{\"status\":" + std::to_string(r.status) + ",\"url\":" + json_string(r.url) +
         ",\"etag\":" + (r.etag.empty() ? "null" : json_string(r.etag)) +
         ",\"location\":" + (r.location.empty() ? "null" : json_string(r.location)) +
         ",\"contentType\":" + (r.content_type.empty() ? "null" : json_string(r.content_type)) +
         ",\"body\":" + json_string(r.body) + "}";
}

}  // namespace

CardDavCommands::CardDavCommands(std::unique_ptr<DavFetcher> fetcher) : fetcher_(std::move(fetcher)) {}

// Returns a copy made under the lock, so the caller's text stays valid if a connect replaces
// server_ meanwhile.
std::string CardDavCommands::server() {
  std::lock_guard lock(mutex_);
  return server_;
}

void CardDavCommands::add_commands(CommandRouter& router) {
  router.add("plugin:carddav|connect", [this](const InvokeRequest& request, const Responder& respond) {
    auto args = CommandArgs::parse(request);
    if (!args) return respond(InvokeResponse::failure(args.error()));
    auto server = args->string("server");
    if (!server) return respond(InvokeResponse::failure(bad_argument("carddav connect", "server", "a text")));
    auto origin = dav_origin(*server);
    // Returning before the assignment leaves the earlier server connected when the new address is
    // refused.
    if (!origin) return respond(InvokeResponse::failure(origin.error()));
    {
      // The inner scope gives the mutex back before respond runs.
      std::lock_guard lock(mutex_);
      server_ = *origin;
    }
    respond(InvokeResponse::success("null"));
  });
  router.add("plugin:carddav|reach", [this](const InvokeRequest& request, Responder respond) {
    auto args = CommandArgs::parse(request);
    if (!args) return respond(InvokeResponse::failure(args.error()));
    auto url = args->string("url");
    if (!url) return respond(InvokeResponse::failure(bad_argument("carddav reach", "url", "a text")));
    if (auto origin = dav_origin(*url); !origin) return respond(InvokeResponse::failure(origin.error()));
    // The probe carries no headers, so nothing the page passes besides the url goes out with it.
    worker_.post([this, probe = DavHttpRequest{.method = "GET", .url = *url}, respond = std::move(respond)] {
      auto reply = fetcher_->fetch(probe);
      // The status only: what the server says stays between it and the page's own requests.
      respond(reply ? InvokeResponse::success("{\"status\":" + std::to_string(reply->status) + "}")
                    : InvokeResponse::failure(reply.error()));
    });
  });
  router.add("plugin:carddav|request", [this](const InvokeRequest& request, Responder respond) {
    auto args = CommandArgs::parse(request);
    if (!args) return respond(InvokeResponse::failure(args.error()));
    // The origin is compared now, not when the job runs: a request already queued still goes to
    // the earlier server after another connect.
    auto checked = dav_request_from(*args, server());
    if (!checked) return respond(InvokeResponse::failure(checked.error()));
    worker_.post([this, dav = std::move(*checked), respond = std::move(respond)] {
      auto reply = fetcher_->fetch(dav);
      respond(reply ? InvokeResponse::success(reply_json(*reply)) : InvokeResponse::failure(reply.error()));
    });
  });
}

}  // namespace kithra
