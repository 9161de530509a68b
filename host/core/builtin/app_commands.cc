/*
 * Registers the app metadata commands, whose answers are encoded as JSON once at registration, so
 * a later change to `config` doesn't show in them.
 */
#include "../ipc/json_text.h"
#include "builtin_commands.h"

namespace kithra {

void add_app_commands(CommandRouter& router, const AppConfig& config) {
  auto answer_text = [](std::string_view text) {
    return [json = json_string(text)](const InvokeRequest&, const Responder& respond) {
      respond(InvokeResponse::success(json));
    };
  };
  router.add("plugin:app|name", answer_text(config.product_name));
  router.add("plugin:app|version", answer_text(config.version));
  router.add("plugin:app|identifier", answer_text(config.identifier));
}

}  // namespace kithra
