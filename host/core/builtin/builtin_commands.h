#pragma once
// The shell's built-in commands that mean something on this host: app metadata, window and
// monitor queries, path arithmetic and the per-user folders. The permission table allows more;
// those are answered "not found".
#include "../config.h"
#include "../ipc/command_router.h"
#include "../paths.h"
#include "../window/window_directory.h"

namespace kithra {

void add_app_commands(CommandRouter& router, const AppConfig& config);
void add_window_commands(CommandRouter& router, const WindowDirectory& windows);
void add_path_commands(CommandRouter& router, const EnvLookup& env);

}  // namespace kithra
