#pragma once
// `plugin:credentials|get {key}` → the value or null, `|set {key, value}`, `|remove {key}`.
// Each call runs on one worker thread, in the order the commands came.
#include <memory>

#include "../ipc/command_router.h"
#include "../serial_worker.h"
#include "credential_store.h"

namespace kithra {

class CredentialCommands {
 public:
  explicit CredentialCommands(std::unique_ptr<CredentialStore> store);
  void add_commands(CommandRouter& router);

 private:
  std::unique_ptr<CredentialStore> store_;
  SerialWorker worker_;  // last: joined before the store goes
};

}  // namespace kithra
