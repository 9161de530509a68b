#pragma once
// Everything the host is made of, apart from the platform shell: configuration, the interface's
// files, the services and the one command router that every transport feeds.
#include <memory>

#include "assets/asset_table.h"
#include "config.h"
#include "ipc/command_router.h"
#include "paths.h"
#include "services.h"

namespace kithra {

class App {
 public:
  App(const AppConfig& config, const AssetTable& assets, EnvLookup env);

  const AppConfig& config() const { return config_; }
  const AssetTable& assets() const { return assets_; }
  const EnvLookup& env() const { return env_; }
  const ServiceRegistry& services() const { return services_; }
  const CommandRouter& router() const { return router_; }

 private:
  const AppConfig& config_;
  const AssetTable& assets_;
  EnvLookup env_;
  ServiceRegistry services_;
  CommandRouter router_;
};

// Builds the app on a thread with an 8 MiB stack, as the start-up sequence asks, and waits for it.
Result<std::unique_ptr<App>> build_app(const AppConfig& config, const AssetTable& assets, EnvLookup env);

}  // namespace kithra
