#pragma once
// The single entry point for commands, whatever transport brought them. Every command is checked
// against the permission table before any handler sees it.
#include <string>
#include <unordered_map>

#include "invoke.h"
#include "permissions.h"

namespace kithra {

using CommandHandler = std::function<void(const InvokeRequest&, Responder)>;

class CommandRouter {
 public:
  // `local_origin`: the origin the host serves its own pages from.
  explicit CommandRouter(std::string local_origin, const AllowedCommandTable& table = allowed_commands());

  void add(std::string command, CommandHandler handler);
  // Answers through `respond`, now or later. Refused commands get "Command {} not allowed by ACL";
  // allowed ones that nothing answers get "Command {} not found".
  void dispatch(const InvokeRequest& request, Responder respond) const;

  const std::string& local_origin() const { return local_origin_; }

 private:
  std::string local_origin_;
  const AllowedCommandTable* table_;
  std::unordered_map<std::string, CommandHandler> handlers_;
};

}  // namespace kithra
