#pragma once
// Everything the host is made of, apart from the platform shell: configuration, the interface's
// files, the services and the one command router that every transport feeds.
#include <memory>
#include <string>

#include "assets/asset_table.h"
#include "carddav/carddav_commands.h"
#include "config.h"
#include "credentials/credential_commands.h"
#include "files/file_commands.h"
#include "ipc/command_router.h"
#include "notifications/notifier.h"
#include "paths.h"
#include "services.h"
#include "window/window_directory.h"
#include "window_state/window_state_service.h"

namespace kithra {

// What the executable adds to the core: where its own pages come from and the platform's parts.
struct HostParts {
  std::string local_origin = std::string(kAppOrigin);
  std::unique_ptr<CredentialStore> credentials;  // none: the credential commands are not offered
  std::unique_ptr<FileDialogs> file_dialogs;     // none: the file commands are not offered
  std::unique_ptr<Notifier> notifier;            // none: the notification commands are not offered
  std::unique_ptr<DavFetcher> dav_fetcher;       // none: the address book relay is not offered
};

class App {
 public:
  App(const AppConfig& config, const AssetTable& assets, EnvLookup env, HostParts parts = {});

  const AppConfig& config() const { return config_; }
  const AssetTable& assets() const { return assets_; }
  const EnvLookup& env() const { return env_; }
  const ServiceRegistry& services() const { return services_; }
  // The Content-Security-Policy header of the app's pages, from the policy the interface was built with.
  const std::string& content_policy() const { return content_policy_; }
  const CommandRouter& router() const { return router_; }
  // The shell adds its windows here when it creates them and removes them when they are gone.
  WindowDirectory& windows() { return windows_; }
  // The desktop notification service, when the executable has one; the shell routes its activations.
  Notifier* notifier() const { return notifier_.get(); }

 private:
  const AppConfig& config_;
  const AssetTable& assets_;
  std::string content_policy_;
  EnvLookup env_;
  WindowDirectory windows_;
  WindowStateService window_state_;
  std::unique_ptr<CredentialCommands> credentials_;
  std::unique_ptr<FileCommands> files_;
  std::unique_ptr<Notifier> notifier_;
  std::unique_ptr<CardDavCommands> carddav_;
  ServiceRegistry services_;
  CommandRouter router_;
};

// Builds the app on a thread with an 8 MiB stack, as the start-up sequence asks, and waits for it.
Result<std::unique_ptr<App>> build_app(const AppConfig& config, const AssetTable& assets, EnvLookup env,
                                       HostParts parts = {});

}  // namespace kithra
