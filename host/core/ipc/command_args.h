#pragma once
// Reading a command's JSON arguments.
#include <rapidjson/document.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "../result.h"
#include "invoke.h"

namespace kithra {

class CommandArgs {
 public:
  // The payload as a JSON object; binary payloads and other JSON values are refused.
  static Result<CommandArgs> parse(const InvokeRequest& request);

  bool has(const char* name) const;
  std::optional<std::string> string(const char* name) const;
  std::optional<int64_t> integer(const char* name) const;
  std::optional<double> number(const char* name) const;
  const rapidjson::Value* value(const char* name) const;

 private:
  CommandArgs() = default;
  std::shared_ptr<rapidjson::Document> doc_;
};

// Error text for an argument that is missing or of the wrong kind.
std::string bad_argument(std::string_view command, std::string_view name, std::string_view expected);

}  // namespace kithra
