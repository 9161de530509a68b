#pragma once
// The windows that are open now, by label. The shell adds a window when it creates it and
// removes it when the window is destroyed; commands look windows up here.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "native_window.h"

namespace kithra {

class WindowDirectory {
 public:
  void add(NativeWindow& window);
  void remove(const std::string& label);
  NativeWindow* find(const std::string& label) const;
  std::vector<NativeWindow*> all() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, NativeWindow*> windows_;
};

}  // namespace kithra
