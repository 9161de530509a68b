// How both Linux executables start: the allocator settled, the app built over the embedded
// interface with the parts they share (the system keyring, the address book relay), and a fault
// while starting ended with a message instead of an abort. Each sets up the app's services when
// it is ready for them (the window after the display is open).
#pragma once

#include <functional>
#include <memory>

#include "../../core/app.h"

namespace kithra::linux_platform {

// The parts every Linux executable has; the window adds its file dialogs and notifications.
HostParts shared_host_parts();

// The app over the embedded interface; null after "<program>: <why>" on stderr.
std::unique_ptr<App> start_app(const char* program, HostParts parts);

// Runs `body` with the allocator settled; an exception ends it with "<program>: <what>" and 1.
int run_main(const char* program, const std::function<int()>& body);

}  // namespace kithra::linux_platform
