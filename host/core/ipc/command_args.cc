/*
 * Parses a request's payload once and then reads typed arguments out of the resulting document.
 * The getters all go through value(), which relies on parse() having made sure that the root is an
 * object. They give the same empty result for a missing argument and for one of the wrong kind.
 */
#include "command_args.h"

#include <memory>

#include "json_parse.h"

namespace kithra {

Result<CommandArgs> CommandArgs::parse(const InvokeRequest& request) {
  if (request.binary) return Error{format_text("{} takes an object of arguments", {request.command})};
  CommandArgs args;
  // A rapidjson Document cannot be copied, so copies of CommandArgs share this one; pointers from
  // value() hold while any copy lives.
  args.doc_ = std::make_shared<rapidjson::Document>();
  if (auto fault = parse_json(*args.doc_, request.payload)) {
    return Error{format_text("{} takes an object of arguments: {}", {request.command, *fault})};
  }
  if (!args.doc_->IsObject()) return Error{format_text("{} takes an object of arguments", {request.command})};
  return args;
}

const rapidjson::Value* CommandArgs::value(const char* name) const {
  auto it = doc_->FindMember(name);
  return it == doc_->MemberEnd() || it->value.IsNull() ? nullptr : &it->value;
}

bool CommandArgs::has(const char* name) const { return value(name) != nullptr; }

std::optional<std::string> CommandArgs::string(const char* name) const {
  const auto* v = value(name);
  if (!v || !v->IsString()) return std::nullopt;
  return std::string(v->GetString(), v->GetStringLength());
}

std::optional<int64_t> CommandArgs::integer(const char* name) const {
  const auto* v = value(name);
  // 3 passes but 3.0 does not, since RapidJSON stores it as a double.
  if (!v || !v->IsInt64()) return std::nullopt;
  return v->GetInt64();
}

std::optional<double> CommandArgs::number(const char* name) const {
  const auto* v = value(name);
  // Integers pass too: 3 is returned as 3.0.
  if (!v || !v->IsNumber()) return std::nullopt;
  return v->GetDouble();
}

std::string bad_argument(std::string_view command, std::string_view name, std::string_view expected) {
  return format_text("{}: `{}` must be {}", {command, name, expected});
}

}  // namespace kithra
