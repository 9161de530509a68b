/*
 * Keeps the registered services and calls their hooks in registration order. Hooks are optional,
 * and an unset one is skipped because calling an empty `std::function` throws.
 */
#include "services.h"

namespace kithra {

void ServiceRegistry::add(ServiceDescription service) { services_.push_back(std::move(service)); }

void ServiceRegistry::add_commands(CommandRouter& router) const {
  for (const auto& s : services_) {
    if (s.commands) s.commands(router);
  }
}

// The error is prefixed with the service's name. Services set up before the failing one are left
// as they are.
Result<void> ServiceRegistry::setup_all() const {
  for (const auto& s : services_) {
    if (!s.setup) continue;
    if (auto r = s.setup(); !r) return Error{s.name + ": " + r.error()};
  }
  return {};
}

void ServiceRegistry::notify(AppEvent event) const {
  for (const auto& s : services_) {
    if (s.on_event) s.on_event(event);
  }
}

void ServiceRegistry::window_ready(NativeWindow& window) const {
  for (const auto& s : services_) {
    if (s.on_window_ready) s.on_window_ready(window);
  }
}

void ServiceRegistry::window_event(NativeWindow& window, const WindowEvent& event) const {
  for (const auto& s : services_) {
    if (s.on_window_event) s.on_window_event(window, event);
  }
}

}  // namespace kithra
