#pragma once
// Where a page's request for a new window (window.open, a link with target="_blank") leads. The
// interface's own pages, such as its terms and privacy pages, get a plain window of their own;
// web addresses go to the user's browser; nothing else opens at all.
#include <string_view>

namespace kithra {

enum class NewWindowTarget {
  PageWindow,  // a window of its own, with no command grants
  Browser,     // the system's default browser
  Refused,
};

// `app_origin`: the origin the host serves its own pages from, such as "kithra://localhost".
NewWindowTarget new_window_target(std::string_view uri, std::string_view app_origin);

}  // namespace kithra
