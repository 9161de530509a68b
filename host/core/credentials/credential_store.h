#pragma once
// The platform's protected credential storage: the cloud session and the remembered encryption
// passphrase live here, never in the database or a file. Implementations may block; callers run
// them off the window system's thread.
#include <optional>
#include <string>

#include "../result.h"

namespace kithra {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual Result<std::optional<std::string>> get(const std::string& key) = 0;
  virtual Result<void> set(const std::string& key, const std::string& value) = 0;
  virtual Result<void> remove(const std::string& key) = 0;
};

}  // namespace kithra
