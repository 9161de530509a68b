#pragma once
// The single entry point for commands, whatever transport brought them.
#include <string>
#include <unordered_map>

#include "invoke.h"

namespace kithra {

using CommandHandler = std::function<void(const InvokeRequest&, Responder)>;

class CommandRouter {
 public:
  void add(std::string command, CommandHandler handler);
  // Answers through `respond`, now or later; unknown commands get "Command {} not found".
  void dispatch(const InvokeRequest& request, Responder respond) const;

 private:
  std::unordered_map<std::string, CommandHandler> handlers_;
};

}  // namespace kithra
