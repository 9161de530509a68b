// Kithra's desktop executable.
#include <cstdio>
#include <exception>
#include <string>

#include "../core/allocator.h"
#include "../core/app.h"
#include "../platform/linux/dav/soup_dav_fetcher.h"
#include "../platform/linux/notify/dbus_notifier.h"
#include "../platform/linux/secret_service_store.h"
#include "../shell/shell.h"

namespace {

int run() {
  const auto& config = kithra::app_config();
  auto app = kithra::build_app(config, kithra::AssetTable::embedded(), kithra::process_env(),
                               {.credentials = kithra::linux_platform::create_secret_service_store(),
                                .file_dialogs = kithra::create_file_dialogs(),
                                .notifier = kithra::linux_platform::create_dbus_notifier(
                                    std::string(config.product_name), std::string(config.identifier)),
                                .dav_fetcher = kithra::linux_platform::create_soup_dav_fetcher()});
  if (!app) {
    std::fprintf(stderr, "kithra: %s\n", app.error().c_str());
    return 1;
  }
  auto shell = kithra::create_shell();
  auto code = shell->run(*app.value());
  if (!code) {
    std::fprintf(stderr, "kithra: %s\n", code.error().c_str());
    return 1;
  }
  return *code;
}

}  // namespace

int main() {
  kithra::settle_allocator();
  // A fault while starting ends the process with a message, never an unexplained abort.
  try {
    return run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kithra: %s\n", e.what());
    return 1;
  }
}
