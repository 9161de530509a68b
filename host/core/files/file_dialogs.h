#pragma once
// The platform's own file dialogs. The user picks the file; the page never names a path.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kithra {

struct FileFilter {
  std::string name;                   // "vCard"
  std::vector<std::string> patterns;  // "*.vcf"
};

struct DialogRequest {
  std::string title;
  std::string suggested_name;  // save dialogs only: the file name offered, never a folder
  std::vector<FileFilter> filters;
};

// The chosen file, or nothing when the user cancelled.
using DialogAnswer = std::function<void(std::optional<std::filesystem::path>)>;

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // Both are called on the window system's thread and answer later, on that thread.
  virtual void choose_open(const DialogRequest& request, DialogAnswer answer) = 0;
  virtual void choose_save(const DialogRequest& request, DialogAnswer answer) = 0;
};

}  // namespace kithra
