/*
 * Startup failures reach the user as one line on stderr, by two routes: a failed build_app comes
 * back as a Result and becomes a null pointer that callers must check, while an exception thrown
 * by the body is caught in run_main.
 */
#include "linux_start.h"

#include <cstdio>
#include <exception>

#include "../../core/allocator.h"
#include "dav/soup_dav_fetcher.h"
#include "secret_service_store.h"

namespace kithra::linux_platform {

HostParts shared_host_parts() {
  HostParts parts;
  parts.credentials = create_secret_service_store();
  parts.dav_fetcher = create_soup_dav_fetcher();
  return parts;
}

std::unique_ptr<App> start_app(const char* program, HostParts parts) {
  auto built = build_app(app_config(), AssetTable::embedded(), process_env(), std::move(parts));
  if (!built) {
    std::fprintf(stderr, "%s: %s\n", program, built.error().c_str());
    return nullptr;
  }
  return std::move(built.value());
}

int run_main(const char* program, const std::function<int()>& body) {
  settle_allocator();
  try {
    // The body's own return value passes through unchanged as the exit code.
    return body();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", program, e.what());
    return 1;
  }
}

}  // namespace kithra::linux_platform
