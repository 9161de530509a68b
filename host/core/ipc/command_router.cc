/*
 * Maps command names to handlers and runs the permission check before the lookup, so a refused
 * command gets the same answer whether or not it has a handler.
 */
#include "command_router.h"

#include "../result.h"

namespace kithra {

// The table is kept by pointer and must outlive the router.
CommandRouter::CommandRouter(std::string local_origin, const AllowedCommandTable& table)
    : local_origin_(std::move(local_origin)), table_(&table) {}

void CommandRouter::add(std::string command, CommandHandler handler) {
  // Adding a name again replaces its earlier handler.
  handlers_.insert_or_assign(std::move(command), std::move(handler));
}

void CommandRouter::dispatch(const InvokeRequest& request, Responder respond) const {
  // kChannelFetchCommand alone skips the table.
  if (request.command != kChannelFetchCommand && !command_allowed(*table_, request, local_origin_)) {
    respond(InvokeResponse::failure(format_text("Command {} not allowed by ACL", {request.command})));
    return;
  }
  auto it = handlers_.find(request.command);
  if (it == handlers_.end()) {
    respond(InvokeResponse::failure(format_text("Command {} not found", {request.command})));
    return;
  }
  it->second(request, std::move(respond));
}

}  // namespace kithra
