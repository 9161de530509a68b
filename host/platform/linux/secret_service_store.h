#pragma once
// The protected credential storage on Linux: the desktop's Secret Service (GNOME Keyring, KWallet
// and others) through libsecret. One keyring item per key, labelled "Kithra: <key>".
#include <memory>

#include "../../core/credentials/credential_store.h"

namespace kithra::linux_platform {

std::unique_ptr<CredentialStore> create_secret_service_store();

}  // namespace kithra::linux_platform
