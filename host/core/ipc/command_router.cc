#include "command_router.h"

#include "../result.h"

namespace kithra {

void CommandRouter::add(std::string command, CommandHandler handler) {
  handlers_.insert_or_assign(std::move(command), std::move(handler));
}

void CommandRouter::dispatch(const InvokeRequest& request, Responder respond) const {
  auto it = handlers_.find(request.command);
  if (it == handlers_.end()) {
    respond(InvokeResponse::failure(format_text("Command {} not found", {request.command})));
    return;
  }
  it->second(request, std::move(respond));
}

}  // namespace kithra
