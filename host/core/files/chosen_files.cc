/*
 * Keeps a locked map from fresh tokens to paths, each with its permitted use. take removes the
 * entry before comparing uses, so a mismatch also loses the path.
 */
#include "chosen_files.h"

#include "../ipc/invoke_key.h"

namespace kithra {

std::string ChosenFiles::remember(std::filesystem::path path, Use use) {
  auto token = new_invoke_key();
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(token, Entry{std::move(path), use});
  return token;
}

std::optional<std::filesystem::path> ChosenFiles::take(const std::string& token, Use use) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(token);
  if (it == entries_.end()) return std::nullopt;
  // Moved out first, because erase destroys the entry.
  auto entry = std::move(it->second);
  entries_.erase(it);
  if (entry.use != use) return std::nullopt;
  return entry.path;
}

}  // namespace kithra
