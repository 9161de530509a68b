/*
 * Maps labels to window pointers under one mutex. The directory does not own the windows, and the
 * lock ends with each call, so a returned pointer is usable only while its window exists.
 */
#include "window_directory.h"

namespace kithra {

void WindowDirectory::add(NativeWindow& window) {
  std::lock_guard lock(mutex_);
  // A label already present gets the new pointer.
  windows_[window.label()] = &window;
}

void WindowDirectory::remove(const std::string& label) {
  std::lock_guard lock(mutex_);
  windows_.erase(label);
}

NativeWindow* WindowDirectory::find(const std::string& label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<NativeWindow*> WindowDirectory::all() const {
  std::lock_guard lock(mutex_);
  std::vector<NativeWindow*> out;
  for (const auto& [label, window] : windows_) out.push_back(window);
  return out;
}

}  // namespace kithra
