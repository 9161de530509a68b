#pragma once
// `plugin:files|open {title, filters}` and `|save {title, name, filters}` show the platform's file
// dialog and answer {token, name} for the file the user chose, or null when they cancelled.
// `|read {token}` answers that file's bytes; `|write {token, text}` replaces its content. A token
// is good for one read (from open) or one write (from save) and for nothing else.
#include <memory>

#include "../ipc/command_router.h"
#include "../serial_worker.h"
#include "chosen_files.h"
#include "file_dialogs.h"

namespace kithra {

class FileCommands {
 public:
  explicit FileCommands(std::unique_ptr<FileDialogs> dialogs);
  void add_commands(CommandRouter& router);

 private:
  std::unique_ptr<FileDialogs> dialogs_;
  ChosenFiles chosen_;
  SerialWorker worker_;  // last: joined before the rest goes
};

}  // namespace kithra
