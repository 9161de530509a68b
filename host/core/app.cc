#include "app.h"

#include "sql/sql_bridge.h"
#include "stack_thread.h"

namespace kithra {

namespace {

// The services, in the order they must be registered: the SQL bridge, then the window state.
void register_services(ServiceRegistry& registry, const EnvLookup& env) {
  registry.add(sql::sql_service(env));
  registry.add({.name = "window-state", .commands = {}, .setup = {}, .on_event = {}});
}

}  // namespace

App::App(const AppConfig& config, const AssetTable& assets, EnvLookup env)
    : config_(config), assets_(assets), env_(std::move(env)) {
  register_services(services_, env_);
  services_.add_commands(router_);
}

Result<std::unique_ptr<App>> build_app(const AppConfig& config, const AssetTable& assets, EnvLookup env) {
  std::unique_ptr<App> app;
  auto ran = run_with_stack(8 << 20, [&] { app = std::make_unique<App>(config, assets, std::move(env)); });
  if (!ran) return Error{ran.error()};
  return app;
}

}  // namespace kithra
