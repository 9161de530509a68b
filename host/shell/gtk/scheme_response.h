#pragma once
#include <webkit2/webkit2.h>

#include <string>
#include <utility>
#include <vector>

namespace kithra::gtk {

// Finishes a scheme request with a status, headers and a body.
// Marks a scheme secure (so pages on it get WebCrypto) and CORS-enabled.
void mark_scheme_secure(WebKitWebContext* context, const char* scheme);

void finish_scheme_request(WebKitURISchemeRequest* request, int status,
                           const std::vector<std::pair<std::string, std::string>>& headers, std::string body);

}  // namespace kithra::gtk
