#pragma once
// Paths the user picked in a file dialog, each behind a random one-time token. The page holds
// only the token: it can read or write exactly the file the user chose, once, and no other.
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kithra {

class ChosenFiles {
 public:
  enum class Use { Read, Write };
  std::string remember(std::filesystem::path path, Use use);
  // The path behind `token` for this use; the token is spent either way.
  std::optional<std::filesystem::path> take(const std::string& token, Use use);

 private:
  struct Entry {
    std::filesystem::path path;
    Use use;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace kithra
