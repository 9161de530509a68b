#pragma once
// The platform layer: windows, the web view and the event loop. The GTK backend lives in gtk/;
// a Windows backend implements the same interface.
#include <memory>

#include "../core/app.h"
#include "../core/result.h"

namespace kithra {

class Shell {
 public:
  virtual ~Shell() = default;
  // Initialises the platform, runs the services' set-up, opens the main window and turns the
  // event loop until the application exits. Returns the process exit code.
  virtual Result<int> run(App& app) = 0;
};

std::unique_ptr<Shell> create_shell();
// The platform's file dialogs, parented to the window that has the focus when they open.
std::unique_ptr<FileDialogs> create_file_dialogs();

}  // namespace kithra
