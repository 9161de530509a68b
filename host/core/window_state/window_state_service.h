#pragma once
// The window-state service: remembers every window's size, place and states while the program
// runs, writes them to `.window-state.json` at exit and puts a window back at the next start.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>

#include "../ipc/command_router.h"
#include "../paths.h"
#include "../window/native_window.h"
#include "../window/window_directory.h"
#include "window_state.h"

namespace kithra {

class WindowStateService {
 public:
  WindowStateService(EnvLookup env, const WindowDirectory& windows, StateFlags flags = kAllStateFlags);

  // Reads the file into the cache. Any fault leaves the cache empty, silently.
  void load();
  // Restores the window's saved state (or records its current one) and starts tracking it.
  void window_ready(const std::string& label, StatefulWindow& window);
  void window_event(const std::string& label, StatefulWindow& window, const WindowEvent& event);
  // Applies the saved state of `label` under `flags`.
  void restore(const std::string& label, StatefulWindow& window, StateFlags flags);
  // Refreshes the entries of the open windows, then writes the whole cache to the file.
  Result<void> save(StateFlags flags);

  void add_commands(CommandRouter& router);
  Result<std::filesystem::path> file_path() const;
  WindowStates cache() const;

 private:
  // Taken while a saved state is applied; event handlers skip events while it is held.
  class Restoring {
   public:
    explicit Restoring(std::atomic<bool>& held);
    ~Restoring();

   private:
    std::atomic<bool>& held_;
  };

  EnvLookup env_;
  const WindowDirectory& windows_;
  StateFlags flags_;
  mutable std::mutex cache_mutex_;
  WindowStates cache_;
  std::atomic<bool> restoring_{false};
};

}  // namespace kithra
