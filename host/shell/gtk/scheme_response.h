#pragma once
#include <webkit2/webkit2.h>

#include <string>
#include <utility>
#include <vector>

namespace kithra::gtk {

// Finishes a scheme request with a status, headers and a body.
void finish_scheme_request(WebKitURISchemeRequest* request, int status,
                           const std::vector<std::pair<std::string, std::string>>& headers, std::string body);

}  // namespace kithra::gtk
