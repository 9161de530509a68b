#pragma once
// The native services the host offers the interface. Each one describes itself once; the shell
// runs the set-up hooks when it starts and tells every service when the application exits.
#include <functional>
#include <string>
#include <vector>

#include "ipc/command_router.h"
#include "result.h"

namespace kithra {

enum class AppEvent { Exit };

struct ServiceDescription {
  std::string name;
  // Adds the service's commands ("plugin:<name>|<command>") to the router.
  std::function<void(CommandRouter&)> commands;
  std::function<Result<void>()> setup;
  std::function<void(AppEvent)> on_event;
};

class ServiceRegistry {
 public:
  void add(ServiceDescription service);
  const std::vector<ServiceDescription>& services() const { return services_; }
  void add_commands(CommandRouter& router) const;
  // Runs the set-up hooks in registration order; the first failure stops the start.
  Result<void> setup_all() const;
  void notify(AppEvent event) const;

 private:
  std::vector<ServiceDescription> services_;
};

}  // namespace kithra
