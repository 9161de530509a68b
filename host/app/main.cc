// Kithra's desktop executable.
#include <cstdio>
#include <string>

#include "../core/app.h"
#include "../platform/linux/linux_start.h"
#include "../platform/linux/notify/dbus_notifier.h"
#include "../shell/shell.h"

int main() {
  return kithra::linux_platform::run_main("kithra", [] {
    const auto& config = kithra::app_config();
    auto parts = kithra::linux_platform::shared_host_parts();
    // Both parts have to be set before the move into start_app, because App registers the file and
    // notification commands only for parts that are non-null when it is constructed.
    parts.file_dialogs = kithra::create_file_dialogs();
    parts.notifier =
        kithra::linux_platform::create_dbus_notifier(std::string(config.product_name), std::string(config.identifier));
    auto app = kithra::linux_platform::start_app("kithra", std::move(parts));
    if (!app) return 1;
    auto shell = kithra::create_shell();
    auto code = shell->run(*app);
    // A shell error is printed and turned into 1; otherwise the shell's own value is returned.
    if (!code) {
      std::fprintf(stderr, "kithra: %s\n", code.error().c_str());
      return 1;
    }
    return *code;
  });
}
