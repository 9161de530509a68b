#pragma once
// `plugin:carddav|connect {server}` names the one server the relay may reach (replacing any
// before); `plugin:carddav|request {method, url, headers, body}` sends one checked request there
// and answers {status, url, etag, location, contentType, body}, or fails with "notfound",
// "certificate" or "network". The page cannot reach another origin itself, hence this relay.
// `plugin:carddav|reach {url}` asks any http(s) address (plain http only to this machine) with
// one GET and answers only {status}, or the same faults: a web view's own request that gets no
// answer does not say whether the server is missing or its certificate is refused, and the
// sign-in's server check must tell the user which.
#include <memory>
#include <mutex>
#include <string>

#include "../ipc/command_router.h"
#include "../serial_worker.h"
#include "dav_fetcher.h"

namespace kithra {

class CardDavCommands {
 public:
  explicit CardDavCommands(std::unique_ptr<DavFetcher> fetcher);
  void add_commands(CommandRouter& router);

 private:
  std::string server();

  std::unique_ptr<DavFetcher> fetcher_;
  std::mutex mutex_;
  std::string server_;   // the connected origin; empty until connected
  SerialWorker worker_;  // last: joined before the fetcher goes
};

}  // namespace kithra
