#pragma once
// Address book requests on Linux through libsoup, the HTTP library under the web view: the
// system's trusted certificates, no cookies, no cache, redirects left to the caller.
#include <memory>

#include "../../../core/carddav/dav_fetcher.h"

namespace kithra::linux_platform {

std::unique_ptr<DavFetcher> create_soup_dav_fetcher();

}  // namespace kithra::linux_platform
