/*
 * Assembles the host's core and connects its commands to one router. The App constructor registers
 * the services first, then the command groups that need no platform part, then those whose part
 * was supplied. The window-state callbacks hold a reference to a member of App, so they are valid
 * only while that App lives. build_app runs the constructor on a separate thread and returns the
 * finished object or the thread's error.
 */
#include "app.h"

#include "assets/content_policy.h"
#include "builtin/builtin_commands.h"
#include "notifications/notification_commands.h"
#include "sql/sql_bridge.h"
#include "stack_thread.h"

namespace kithra {

namespace {

ServiceDescription window_state_service(WindowStateService& service) {
  return {
      .name = "window-state",
      .commands = [&service](CommandRouter& router) { service.add_commands(router); },
      .setup = [&service]() -> Result<void> {
        service.load();
        return {};
      },
      .on_event =
          [&service](AppEvent event) {
            // A failed write at exit is ignored: the program still ends normally.
            if (event == AppEvent::Exit) (void)service.save(kAllStateFlags);
          },
      .on_window_ready = [&service](NativeWindow& window) { service.window_ready(window.label(), window); },
      .on_window_event = [&service](NativeWindow& window,
                                    const WindowEvent& event) { service.window_event(window.label(), window, event); },
  };
}

}  // namespace

// The env parameter is moved into env_, so later code uses the member, which is declared, and
// therefore initialised, ahead of window_state_. router_ is declared last and so is destroyed
// first, before the services and command objects registered with it.
App::App(const AppConfig& config, const AssetTable& assets, EnvLookup env, HostParts parts)
    : config_(config),
      assets_(assets),
      content_policy_(policy_header(built_policy(assets.get("/index.html").value_or("")))),
      env_(std::move(env)),
      window_state_(env_, windows_),
      router_(std::move(parts.local_origin)) {
  // The services, in the order they must be registered: the SQL bridge, then the window state.
  services_.add(sql::sql_service(env_));
  services_.add(window_state_service(window_state_));
  services_.add_commands(router_);

  add_app_commands(router_, config_);
  add_window_commands(router_, windows_);
  add_path_commands(router_, env_);
  if (parts.credentials) {
    credentials_ = std::make_unique<CredentialCommands>(std::move(parts.credentials));
    credentials_->add_commands(router_);
  }
  if (parts.file_dialogs) {
    files_ = std::make_unique<FileCommands>(std::move(parts.file_dialogs));
    files_->add_commands(router_);
  }
  if (parts.notifier) {
    // Moved into the member first, since the commands receive a reference to the notifier.
    notifier_ = std::move(parts.notifier);
    add_notification_commands(router_, *notifier_);
  }
  if (parts.dav_fetcher) {
    carddav_ = std::make_unique<CardDavCommands>(std::move(parts.dav_fetcher));
    carddav_->add_commands(router_);
  }
}

Result<std::unique_ptr<App>> build_app(const AppConfig& config, const AssetTable& assets, EnvLookup env,
                                       HostParts parts) {
  std::unique_ptr<App> app;
  auto ran =
      run_with_stack(8 << 20, [&] { app = std::make_unique<App>(config, assets, std::move(env), std::move(parts)); });
  // If the thread could not run the lambda, its error is returned instead of a null app.
  if (!ran) return Error{ran.error()};
  return app;
}

}  // namespace kithra
