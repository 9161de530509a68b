/*
 * Connects the get, set and remove commands to the credential store. Each handler parses and
 * checks its arguments on the calling thread, answering a bad one at once, and then posts the
 * store call to worker_ because the store may block. The job owns copies of the key and value and
 * the responder, since the request is only borrowed for the handler's duration. All three share
 * the one worker, so a get posted after a set sees that set's result.
 */
#include "credential_commands.h"

#include "../ipc/command_args.h"
#include "../ipc/json_text.h"

namespace kithra {

namespace {

// A missing key, one that is not a text and an empty one all give the same error; command only
// names the caller in it.
Result<std::string> key_argument(const CommandArgs& args, std::string_view command) {
  auto key = args.string("key");
  if (!key || key->empty()) return Error{bad_argument(command, "key", "a non-empty text")};
  return *key;
}

}  // namespace

CredentialCommands::CredentialCommands(std::unique_ptr<CredentialStore> store) : store_(std::move(store)) {}

void CredentialCommands::add_commands(CommandRouter& router) {
  router.add("plugin:credentials|get", [this](const InvokeRequest& request, Responder respond) {
    auto args = CommandArgs::parse(request);
    if (!args) return respond(InvokeResponse::failure(args.error()));
    auto key = key_argument(*args, "credentials get");
    if (!key) return respond(InvokeResponse::failure(key.error()));
    worker_.post([this, key = *key, respond = std::move(respond)] {
      auto value = store_->get(key);
      if (!value) return respond(InvokeResponse::failure(value.error()));
      // There are two layers to unwrap: the Result was checked above, and the optional inside it
      // is empty when nothing is stored, which the page receives as null rather than as a failure.
      respond(InvokeResponse::success(*value ? json_string(**value) : "null"));
    });
  });
  router.add("plugin:credentials|set", [this](const InvokeRequest& request, Responder respond) {
    auto args = CommandArgs::parse(request);
    if (!args) return respond(InvokeResponse::failure(args.error()));
    auto key = key_argument(*args, "credentials set");
    if (!key) return respond(InvokeResponse::failure(key.error()));
    auto value = args->string("value");
    // Unlike the key, an empty value is accepted and passed to the store.
    if (!value) return respond(InvokeResponse::failure(bad_argument("credentials set", "value", "a text")));
    worker_.post([this, key = *key, value = std::move(*value), respond = std::move(respond)] {
      auto done = store_->set(key, value);
      respond(done ? InvokeResponse::success("null") : InvokeResponse::failure(done.error()));
    });
  });
  router.add("plugin:credentials|remove", [this](const InvokeRequest& request, Responder respond) {
    auto args = CommandArgs::parse(request);
    if (!args) return respond(InvokeResponse::failure(args.error()));
    auto key = key_argument(*args, "credentials remove");
    if (!key) return respond(InvokeResponse::failure(key.error()));
    worker_.post([this, key = *key, respond = std::move(respond)] {
      auto done = store_->remove(key);
      respond(done ? InvokeResponse::success("null") : InvokeResponse::failure(done.error()));
    });
  });
}

}  // namespace kithra
