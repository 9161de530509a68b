/*
 * Quotes and escapes plain text as a JSON string, which also forms the body of failure responses.
 */
#include "json_text.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "invoke.h"

namespace kithra {

std::string json_string(std::string_view text) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  // The explicit length keeps text beyond a zero byte.
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  return {buffer.GetString(), buffer.GetSize()};
}

InvokeResponse InvokeResponse::failure(std::string_view text) { return {false, false, json_string(text)}; }

}  // namespace kithra
