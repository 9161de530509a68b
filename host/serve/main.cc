// kithra-serve: the interface and the command router over HTTP on loopback, so that a normal
// browser, Node tests and benchmarks can run the real interface. Development and tests only.
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

#include "../core/app.h"
#include "../core/assets/asset_request.h"
#include "../core/assets/content_policy.h"
#include "../core/ipc/http_transport.h"
#include "../core/ipc/invoke_key.h"
#include "../core/ipc/start_script.h"
#include "../core/text.h"
#include "../platform/linux/linux_start.h"

namespace {

constexpr const char* kIpcPrefix = "/__kithra_ipc/";
// Bodies above this are refused from their Content-Length, before they are read into memory.
constexpr size_t kDefaultMaxBody = size_t{64} << 20;
// Enough workers that a handful of slow or idle keep-alive connections cannot hold every one;
// a connection that sends nothing for kReadTimeoutSec is closed.
constexpr size_t kWorkers = 64;
constexpr time_t kReadTimeoutSec = 5;

int usage() {
  std::fprintf(stderr, "usage: kithra-serve [--port N] [--max-body BYTES]   (port 0 = any free port)\n");
  return 2;
}

bool parse_count(const char* text, long long max, long long& out) {
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || v < 0 || v > max) return false;
  out = v;
  return true;
}

// cpp-httplib compresses an answer whose Content-Type is exactly "application/json" whenever the
// browser accepts Brotli, at Brotli's slowest quality, on every request: seconds for a large
// query result, pure waste on loopback. A type with parameters is left alone, and JSON is UTF-8.
std::string uncompressed_type(std::string type) {
  if (type == "application/json") type += "; charset=utf-8";
  return type;
}

kithra::HttpRequest to_request(const httplib::Request& req) {
  kithra::HttpRequest request;
  request.method = req.method;
  // The raw target keeps the command name percent-encoded, as the desktop channel receives it.
  std::string target = req.target.substr(0, req.target.find('?'));
  request.path = target.substr(std::string(kIpcPrefix).size() - 1);
  for (const auto& [name, value] : req.headers) request.headers.emplace_back(name, value);
  request.body = req.body;
  return request;
}

int serve(int argc, char** argv) {
  int port = 0;
  size_t max_body = kDefaultMaxBody;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    long long v = 0;
    if (arg == "--port" && i + 1 < argc) {
      if (!parse_count(argv[++i], 65535, v)) return usage();
      port = static_cast<int>(v);
    } else if (arg == "--max-body" && i + 1 < argc) {
      if (!parse_count(argv[++i], (1LL << 40), v) || v == 0) return usage();
      max_body = static_cast<size_t>(v);
    } else {
      return usage();
    }
  }

  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server.set_payload_max_length(max_body);
  // The library would read an oversize body to its end before refusing it, and takes chunked
  // bodies of any size: refuse both from the headers alone, and close the connection.
  server.set_pre_routing_handler([max_body](const httplib::Request& req, httplib::Response& res) {
    const bool chunked = req.has_header("Transfer-Encoding");
    const bool too_large = req.get_header_value<uint64_t>("Content-Length") > max_body;
    if (!chunked && !too_large) return httplib::Server::HandlerResponse::Unhandled;
    res.status = chunked ? 411 : 413;
    res.set_header("Connection", "close");
    res.set_content(chunked ? "a request body must have a Content-Length" : "request body too large", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
  server.set_read_timeout(kReadTimeoutSec);
  server.set_write_timeout(kReadTimeoutSec);
  server.set_keep_alive_timeout(kReadTimeoutSec);
  // Headers and body go out in separate writes; without this, small answers wait for delayed ACKs.
  server.set_tcp_nodelay(true);
  // Pages make many small calls; the library's default closes a connection after five requests.
  server.set_keep_alive_max_count(100000);
  const int bound =
      port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound < 0) {
    std::fprintf(stderr, "kithra-serve: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  // The pages served here are this server's own: the permission check treats them as local.
  const std::string origin = "http://127.0.0.1:" + std::to_string(bound);

  auto parts = kithra::linux_platform::shared_host_parts();
  parts.local_origin = origin;
  auto built = kithra::linux_platform::start_app("kithra-serve", std::move(parts));
  if (!built) return 1;
  kithra::App& app = *built;
  if (auto ready = app.services().setup_all(); !ready) {
    std::fprintf(stderr, "kithra-serve: %s\n", ready.error().c_str());
    return 1;
  }
  const std::string key = kithra::new_invoke_key();
  kithra::HttpTransport transport(app.router(), key, {.origin = origin});
  const std::string script = kithra::start_script({.invoke_key = key, .ipc_base = origin + kIpcPrefix});

  auto ipc = [&](const httplib::Request& req, httplib::Response& res) {
    std::promise<kithra::HttpAnswer> answered;
    auto future = answered.get_future();
    transport.handle(to_request(req), [&answered](kithra::HttpAnswer a) { answered.set_value(std::move(a)); });
    auto answer = future.get();
    res.status = answer.status;
    std::string type = "text/plain";
    for (auto& [name, value] : answer.headers) {
      if (name == "Content-Type")
        type = value;
      else
        res.set_header(name, value);
    }
    // The library's set_content copies; large query results are moved in instead.
    res.body = std::move(answer.body);
    res.set_header("Content-Type", uncompressed_type(type));
  };
  const std::string ipc_route = std::string(kIpcPrefix) + ".*";
  server.Post(ipc_route, ipc);
  server.Options(ipc_route, ipc);
  server.Put(ipc_route, ipc);
  server.Delete(ipc_route, ipc);
  server.Patch(ipc_route, ipc);

  server.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    auto asset = kithra::serve_asset(app.assets(), req.target);
    // The pages run under the app's policy, which lets the start script in by a nonce of this answer's own.
    std::string policy = app.content_policy();
    if (kithra::ends_with(asset.key, ".html")) {
      kithra::admit_chosen_server(req.target, asset.body, policy);
      const std::string nonce = kithra::new_invoke_key();
      asset.body = kithra::inject_start_script(asset.body, script, nonce);
      policy = kithra::with_script_nonce(policy, nonce);
    }
    res.status = asset.status;
    res.set_header("Content-Security-Policy", policy);
    res.set_header("Access-Control-Allow-Origin", origin);
    res.set_header("Cache-Control", "no-cache");
    res.body = std::move(asset.body);
    res.set_header("Content-Type", asset.mime);
  });

  std::printf("%s/\n", origin.c_str());
  std::fflush(stdout);
  server.listen_after_bind();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return kithra::linux_platform::run_main("kithra-serve", [&] { return serve(argc, argv); });
}
