#pragma once
// The desktop's notification service, as the interface uses it: it decides who is due and asks
// the host to show a notification; activating one brings the window up with a contact open.
#include <functional>
#include <string>

#include "../result.h"

namespace kithra {

struct Notice {
  std::string tag;  // a later notice with the same tag replaces the earlier one
  std::string title;
  std::string body;  // plain text; the platform escapes it where the service reads markup
  std::string action_label;
  std::string contact_id;  // what activating the notification opens; may be empty
};

class Notifier {
 public:
  using Activated = std::function<void(const std::string& contact_id)>;
  using Shown = std::function<void(Result<void> shown)>;

  virtual ~Notifier() = default;
  // Hands the notice to the service and returns at once: a slow service must not hold the window.
  // `shown` gets the service's answer later, exactly once, from any thread. Called on the window
  // system's thread.
  virtual void show(const Notice& notice, Shown shown) = 0;
  // Called on the window system's thread when the user activates a notification.
  virtual void on_activated(Activated activated) = 0;
};

}  // namespace kithra
