#include "new_window.h"

#include "../text.h"

namespace kithra {

namespace {

// True when `uri` is `origin` followed by nothing or a path, query or fragment: so that
// "kithra://localhost.example" or "kithra://localhost@example" are not taken for the app.
bool on_origin(std::string_view uri, std::string_view origin) {
  if (uri.size() < origin.size() || !iequals(uri.substr(0, origin.size()), origin)) return false;
  const std::string_view rest = uri.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

// "http://" or "https://" followed by a host.
bool is_web_address(std::string_view uri) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (uri.size() > scheme.size() && iequals(uri.substr(0, scheme.size()), scheme)) {
      const char first = uri[scheme.size()];
      return first != '/' && first != '?' && first != '#';
    }
  }
  return false;
}

}  // namespace

NewWindowTarget new_window_target(std::string_view uri, std::string_view app_origin) {
  // Control characters and spaces have no place in an address the engine has already parsed.
  for (const char c : uri) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return NewWindowTarget::Refused;
  }
  if (!app_origin.empty() && on_origin(uri, app_origin)) return NewWindowTarget::PageWindow;
  if (is_web_address(uri)) return NewWindowTarget::Browser;
  return NewWindowTarget::Refused;
}

}  // namespace kithra
