#pragma once
// Desktop notifications on Linux: the freedesktop.org notification service on the session bus,
// called without blocking. Activating a notification (its default action) reports its contact.
#include <memory>
#include <string>

#include "../../../core/notifications/notifier.h"

namespace kithra::linux_platform {

// `app_name` is what the service shows as the sender; `desktop_entry` names the desktop file (and
// the icon) so that the service can group and decorate Kithra's notifications.
std::unique_ptr<Notifier> create_dbus_notifier(const std::string& app_name, const std::string& desktop_entry);

}  // namespace kithra::linux_platform
