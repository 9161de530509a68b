#pragma once
// The native services the host offers the interface. Each one describes itself once; the shell
// runs the set-up hooks when it starts and tells every service when the application exits.
#include <functional>
#include <string>
#include <vector>

#include "ipc/command_router.h"
#include "result.h"
#include "window/native_window.h"

namespace kithra {

enum class AppEvent { Exit };

struct ServiceDescription {
  std::string name;
  // Adds the service's commands ("plugin:<name>|<command>") to the router.
  std::function<void(CommandRouter&)> commands;
  std::function<Result<void>()> setup;
  std::function<void(AppEvent)> on_event;
  // A window has just been created; called before it is first shown.
  std::function<void(NativeWindow&)> on_window_ready;
  std::function<void(NativeWindow&, const WindowEvent&)> on_window_event;
};

class ServiceRegistry {
 public:
  void add(ServiceDescription service);
  const std::vector<ServiceDescription>& services() const { return services_; }
  void add_commands(CommandRouter& router) const;
  // Runs the set-up hooks in registration order; the first failure stops the start.
  Result<void> setup_all() const;
  void notify(AppEvent event) const;
  void window_ready(NativeWindow& window) const;
  void window_event(NativeWindow& window, const WindowEvent& event) const;

 private:
  std::vector<ServiceDescription> services_;
};

}  // namespace kithra
