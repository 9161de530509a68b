#pragma once
// One request to the user's address book server and its answer, and the platform part that sends
// it. Sending blocks; the commands run it on a worker thread of their own.
#include <string>
#include <utility>
#include <vector>

#include "../result.h"

namespace kithra {

struct DavHttpRequest {
  std::string method;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool has_body = false;
};

struct DavHttpReply {
  int status = 0;
  std::string url;  // after redirects the platform followed
  std::string etag;
  std::string location;
  std::string content_type;
  std::string body;
};

// Why a request got no answer; the interface names each in the user's language.
inline constexpr std::string_view kDavNotFound = "notfound";
inline constexpr std::string_view kDavCertificate = "certificate";
inline constexpr std::string_view kDavNetwork = "network";

class DavFetcher {
 public:
  virtual ~DavFetcher() = default;
  // An answer of any status, or one of the texts above. Certificates are checked, never skipped.
  virtual Result<DavHttpReply> fetch(const DavHttpRequest& request) = 0;
};

}  // namespace kithra
