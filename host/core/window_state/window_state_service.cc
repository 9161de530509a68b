/*
 * Keeps a cache of window states by label, fed by window events and by reading the windows
 * themselves, and moves it to and from a file. Loading replaces the whole cache, so it belongs
 * before the first window is made ready. `cache_mutex_` guards the map, while `restoring_` keeps
 * the moves and resizes that a restore causes from being recorded as the user's own. The router
 * commands run the same save and restore with flags chosen by the caller.
 */
#include "window_state_service.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "../ipc/command_args.h"
#include "../ipc/json_text.h"
#include "restore.h"

namespace kithra {

namespace {

constexpr const char* kSaveCommand = "plugin:window-state|save_window_state";
constexpr const char* kRestoreCommand = "plugin:window-state|restore_state";
constexpr const char* kFilenameCommand = "plugin:window-state|filename";

// Gives two different errors: one naming the argument when it is no integer, and the one from
// state_flags_from when it has unknown bits.
Result<StateFlags> flags_argument(const CommandArgs& args, std::string_view command) {
  auto flags = args.integer("flags");
  if (!flags) return Error{bad_argument(command, "flags", "an integer")};
  return state_flags_from(*flags);
}

}  // namespace

// exchange returns the previous value, so the loop ends for the one thread that turned false into
// true. It is not reentrant: a second Restoring on the same thread would spin forever.
WindowStateService::Restoring::Restoring(std::atomic<bool>& held) : held_(held) {
  while (held_.exchange(true)) std::this_thread::yield();
}

WindowStateService::Restoring::~Restoring() { held_.store(false); }

// `windows` is kept by reference and must outlive the service.
WindowStateService::WindowStateService(EnvLookup env, const WindowDirectory& windows, StateFlags flags)
    : env_(std::move(env)), windows_(windows), flags_(flags) {}

Result<std::filesystem::path> WindowStateService::file_path() const {
  auto folder = data_folder(env_);
  if (!folder) return Error{folder.error()};
  return *folder / std::string(kWindowStateFileName);
}

void WindowStateService::load() {
  auto path = file_path();
  if (!path) return;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return;
  std::ostringstream text;
  text << in.rdbuf();
  if (!in.good() && !in.eof()) return;
  auto states = parse_window_states(text.str());
  if (!states) return;
  // Locked only for the swap, after reading and parsing have succeeded, so a faulty file leaves
  // the present entries alone.
  std::lock_guard lock(cache_mutex_);
  cache_ = std::move(*states);
}

void WindowStateService::restore(const std::string& label, StatefulWindow& window, StateFlags flags) {
  // The flag is taken before the mutex and released after it. Move and resize handlers test the
  // flag before locking, so one raised on this thread by apply_saved_state returns instead of
  // locking the mutex a second time.
  Restoring restoring(restoring_);
  std::lock_guard lock(cache_mutex_);
  auto it = cache_.find(label);
  if (it != cache_.end() && !it->second.is_default()) {
    apply_saved_state(window, it->second, flags);
    return;
  }
  // Reached for an unknown label and for an entry still at its defaults; either way the window's
  // present state becomes the entry.
  cache_[label] = read_window_state(window, flags);
  if (flags & kStateVisible) {
    window.show();
    window.focus();
  }
}

void WindowStateService::window_ready(const std::string& label, StatefulWindow& window) {
  restore(label, window, flags_);
  std::lock_guard lock(cache_mutex_);
  if (!cache_.contains(label)) update_window_state(cache_[label], window, flags_);
}

void WindowStateService::window_event(const std::string& label, StatefulWindow& window, const WindowEvent& event) {
  switch (event.kind) {
    case WindowEvent::Kind::Moved: {
      // Moves of a maximized window are not filtered out here, unlike resizes below.
      if (!(flags_ & kStatePosition) || restoring_.load() || window.is_minimized()) return;
      std::lock_guard lock(cache_mutex_);
      record_move(cache_[label], event.position);
      return;
    }
    case WindowEvent::Kind::Resized: {
      // Skipping maximized windows keeps the last normal size: a window of 800 by 600 that is
      // maximized still has 800 by 600 in the cache.
      if (!(flags_ & kStateSize) || restoring_.load() || window.is_minimized() || window.is_maximized()) return;
      std::lock_guard lock(cache_mutex_);
      auto& state = cache_[label];
      state.width = event.size.width;
      state.height = event.size.height;
      return;
    }
    case WindowEvent::Kind::CloseRequested:
    case WindowEvent::Kind::Placed: {
      std::lock_guard lock(cache_mutex_);
      // The state is read from the window, not from the event, and is limited to the flags given
      // at construction.
      update_window_state(cache_[label], window, flags_);
      return;
    }
  }
}

Result<void> WindowStateService::save(StateFlags flags) {
  std::string text;
  {
    // The lock covers refreshing and serializing only, so window events need not wait for the
    // disk.
    std::lock_guard lock(cache_mutex_);
    for (NativeWindow* window : windows_.all()) {
      // An open window without an entry is not added. Entries whose window is closed stay as they
      // were and are still written.
      auto it = cache_.find(window->label());
      if (it != cache_.end()) update_window_state(it->second, *window, flags);
    }
    text = serialize_window_states(cache_);
  }
  auto path = file_path();
  if (!path) return Error{path.error()};
  std::error_code ec;
  std::filesystem::create_directories(path->parent_path(), ec);
  if (ec) return Error{format_text("cannot create the folder {}: {}", {path->parent_path().string(), ec.message()})};
  std::ofstream out(*path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffered text, so the check below also catches a write that fails only at
  // this point, such as on a full disk.
  out.close();
  if (!out) return Error{format_text("cannot write {}", {path->string()})};
  return {};
}

WindowStates WindowStateService::cache() const {
  std::lock_guard lock(cache_mutex_);
  return cache_;
}

void WindowStateService::add_commands(CommandRouter& router) {
  // The handlers capture `this`, so the service must outlive their use by the router. Each path
  // through them responds exactly once.
  router.add(kSaveCommand, [this](const InvokeRequest& request, const Responder& respond) {
    auto args = CommandArgs::parse(request);
    if (!args) return respond(InvokeResponse::failure(args.error()));
    auto flags = flags_argument(*args, "save_window_state");
    if (!flags) return respond(InvokeResponse::failure(flags.error()));
    auto saved = save(*flags);
    respond(saved ? InvokeResponse::success("null") : InvokeResponse::failure(saved.error()));
  });
  router.add(kRestoreCommand, [this](const InvokeRequest& request, const Responder& respond) {
    auto args = CommandArgs::parse(request);
    if (!args) return respond(InvokeResponse::failure(args.error()));
    auto label = args->string("label");
    if (!label) return respond(InvokeResponse::failure(bad_argument("restore_state", "label", "a text")));
    auto flags = flags_argument(*args, "restore_state");
    if (!flags) return respond(InvokeResponse::failure(flags.error()));
    NativeWindow* window = windows_.find(*label);
    if (!window) {
      return respond(InvokeResponse::failure(format_text("Couldn't find window with label: {}", {*label})));
    }
    restore(*label, *window, *flags);
    respond(InvokeResponse::success("null"));
  });
  router.add(kFilenameCommand, [](const InvokeRequest&, const Responder& respond) {
    respond(InvokeResponse::success(json_string(kWindowStateFileName)));
  });
}

}  // namespace kithra
