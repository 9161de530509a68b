/*
 * Translates between the message channel's JSON envelopes and the request and response types that
 * all commands share. An incoming message must show the invoke key before its other fields are
 * read, and its payload is handed on as JSON text. A reply is put together by hand, because its
 * body is already JSON unless it is binary.
 */
#include "channel_message.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "json_parse.h"

namespace kithra {

Result<InvokeRequest> parse_channel_message(std::string_view json, std::string_view invoke_key,
                                            const PageIdentity& page) {
  rapidjson::Document doc;
  if (parse_json(doc, json) || !doc.IsObject()) return Error{"invalid message"};
  auto key = doc.FindMember("invokeKey");
  if (key == doc.MemberEnd() || !key->value.IsString() ||
      std::string_view(key->value.GetString(), key->value.GetStringLength()) != invoke_key) {
    return Error{"invalid invoke key"};
  }
  auto cmd = doc.FindMember("cmd");
  if (cmd == doc.MemberEnd() || !cmd->value.IsString()) return Error{"invalid message"};
  // IsUint admits whole numbers from 0 to 4294967295, so -1, 1.5 and "7" are refused. The two ids
  // are only checked here and not kept in the request.
  for (const char* id : {"callback", "error"}) {
    auto m = doc.FindMember(id);
    if (m == doc.MemberEnd() || !m->value.IsUint()) return Error{"callback and error must hold numbers"};
  }

  // Labels and origin come from `page`, not from the message, so a message cannot claim another
  // window's permissions.
  InvokeRequest request{
      .command = std::string(cmd->value.GetString(), cmd->value.GetStringLength()),
      .window_label = page.window_label,
      .webview_label = page.webview_label,
      .origin = page.origin,
      .payload = {},
  };
  auto payload = doc.FindMember("payload");
  // A missing or null payload becomes an empty object, which CommandArgs::parse accepts.
  if (payload == doc.MemberEnd() || payload->value.IsNull()) {
    request.payload = "{}";
  } else {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    payload->value.Accept(writer);
    request.payload.assign(buffer.GetString(), buffer.GetSize());
  }
  return request;
}

std::string channel_reply(const InvokeResponse& response) {
  std::string out = response.ok ? R"({"ok":true,"value":)" : R"({"ok":false,"value":)";
  if (response.binary) {
    out.push_back('[');
    for (size_t i = 0; i < response.body.size(); ++i) {
      if (i) out.push_back(',');
      // Without the cast, byte 0xFF would print as -1 where char is signed; with it, the bytes 01
      // FF give [1,255].
      out += std::to_string(static_cast<unsigned char>(response.body[i]));
    }
    out.push_back(']');
  } else {
    // An empty body would leave "value": with nothing after it, which is not JSON.
    out += response.body.empty() ? "null" : response.body;
  }
  out.push_back('}');
  return out;
}

}  // namespace kithra
