// The command transport's request parsing: a request as the IPC scheme hands it over (method,
// percent-encoded path, headers with the invoke key and the callback ids, body) goes through the
// transport to the real permission table, and its body also goes through the message channel,
// the fallback that carries the same calls as JSON. Every command the table grants answers with
// what it was sent.
//
// Input: the first line is "METHOD PATH"; the header lines "Name: value" follow, up to an empty
// line; everything after it is the body.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "core/ipc/channel_message.h"
#include "core/ipc/gzip.h"
#include "core/ipc/http_transport.h"
#include "core/ipc/json_parse.h"
#include "core/text.h"

namespace {

using kithra::fuzz::require;

constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";
constexpr std::string_view kOrigin = "kithra://localhost";

// The next line of `text`, without its "\n"; `text` keeps what follows.
std::string_view next_line(std::string_view& text) {
  const auto end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

kithra::HttpRequest request_of(std::string_view text) {
  kithra::HttpRequest request;
  const std::string_view first = next_line(text);
  const auto space = first.find(' ');
  request.method = std::string(first.substr(0, space));
  if (space != std::string_view::npos) request.path = std::string(first.substr(space + 1));
  while (!text.empty()) {
    const std::string_view line = next_line(text);
    if (line.empty()) break;
    const auto colon = line.find(':');
    std::string_view value = colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  request.body = std::string(text);
  return request;
}

std::string header(const kithra::HttpAnswer& answer, std::string_view name) {
  for (const auto& [k, v] : answer.headers) {
    if (k == name) return v;
  }
  return {};
}

// The router with every granted command answering its own payload, and what it last ran.
struct Echo {
  kithra::CommandRouter router{std::string(kOrigin)};
  const kithra::InvokeRequest* ran = nullptr;
  kithra::InvokeRequest last;

  Echo() {
    for (const auto& entry : kithra::allowed_commands().entries()) {
      router.add(std::string(entry.key), [this](const kithra::InvokeRequest& r, const kithra::Responder& respond) {
        last = r;
        ran = &last;
        respond(r.binary ? kithra::InvokeResponse::bytes(r.payload) : kithra::InvokeResponse::success(r.payload));
      });
    }
  }
};

void through_http(Echo& echo, const kithra::HttpRequest& request) {
  const kithra::HttpTransport transport(echo.router, std::string(kKey), {.origin = std::string(kOrigin)});
  int answers = 0;
  kithra::HttpAnswer answer;
  echo.ran = nullptr;
  transport.handle(request, [&](kithra::HttpAnswer a) {
    ++answers;
    answer = std::move(a);
  });
  require(answers == 1, "a request is answered exactly once");
  const int s = answer.status;
  require(s == 200 || s == 204 || s == 400 || s == 403 || s == 405, "the status is one the transport gives");
  require(header(answer, "Access-Control-Allow-Origin") == kOrigin, "every answer names the host's origin");
  if (s != 200) {
    require(echo.ran == nullptr, "a refused request runs nothing");
    return;
  }
  const std::string status = header(answer, std::string(kithra::kStatusHeader));
  require(status == "ok" || status == "error", "a command's answer says whether it succeeded");
  require(request.header("Origin").has_value() && request.header(kithra::kInvokeKeyHeader) == kKey,
          "only a request with an origin and the invoke key reaches the router");

  std::string body = answer.body;
  if (header(answer, std::string(kithra::kEncodingHeader)) == "gzip") {
    auto inflated = kithra::gzip_decompress(body);
    require(inflated.has_value(), "a compressed answer inflates");
    body = std::move(*inflated);
  }
  std::string_view path = request.path;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const std::string command = kithra::percent_decode_utf8(path);
  if (echo.ran == nullptr) {
    require(status == "error", "a command nothing ran is an error");
    return;
  }
  require(echo.ran->command == command, "the command is the decoded path");
  require(kithra::is_valid_utf8(echo.ran->command), "a command name is valid UTF-8");
  require(echo.ran->origin == *request.header("Origin"), "the permission check sees the request's origin");
  require(body == echo.ran->payload, "the answer is what the command gave");
  require(echo.ran->binary || !echo.ran->payload.empty(), "a JSON payload is never empty");
  if (!echo.ran->binary && request.body.empty()) require(echo.ran->payload == "{}", "an empty JSON body means {}");
}

void through_channel(Echo& echo, std::string_view message) {
  const kithra::PageIdentity page{.origin = std::string(kOrigin)};
  auto request = kithra::parse_channel_message(message, kKey, page);
  if (!request) {
    const auto& e = request.error();
    require(e == "invalid message" || e == "invalid invoke key" || e == "callback and error must hold numbers",
            "a refused message says why in one of the channel's words");
    return;
  }
  rapidjson::Document payload;
  require(!kithra::parse_json(payload, request->payload), "the payload handed on is JSON");
  int answers = 0;
  std::string reply;
  echo.router.dispatch(*request, [&](const kithra::InvokeResponse& r) {
    ++answers;
    reply = kithra::channel_reply(r);
  });
  require(answers == 1, "a message is answered exactly once");
  rapidjson::Document parsed;
  require(!kithra::parse_json(parsed, reply) && parsed.IsObject(), "the channel's reply is a JSON object");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Echo echo;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const kithra::HttpRequest request = request_of(text);
  through_http(echo, request);
  through_channel(echo, request.body);
  return 0;
}
