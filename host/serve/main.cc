// kithra-serve: the interface and the command router over HTTP on loopback, so that a normal
// browser, Node tests and benchmarks can run the real interface. Development and tests only.
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

#include "../core/app.h"
#include "../core/assets/asset_request.h"
#include "../core/ipc/http_transport.h"
#include "../core/ipc/invoke_key.h"
#include "../core/ipc/start_script.h"
#include "../core/text.h"
#include "../platform/linux/secret_service_store.h"

namespace {

constexpr const char* kIpcPrefix = "/__kithra_ipc/";

int usage() {
  std::fprintf(stderr, "usage: kithra-serve [--port N]   (0 = any free port)\n");
  return 2;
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

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      char* end = nullptr;
      long v = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || v < 0 || v > 65535) return usage();
      port = static_cast<int>(v);
    } else {
      return usage();
    }
  }

  httplib::Server server;
  // Headers and body go out in separate writes; without this, small answers wait for delayed ACKs.
  server.set_tcp_nodelay(true);
  // Pages make many small calls; the library's default closes a connection after five requests.
  server.set_keep_alive_max_count(100000);
  const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound < 0) {
    std::fprintf(stderr, "kithra-serve: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  // The pages served here are this server's own: the permission check treats them as local.
  const std::string origin = "http://127.0.0.1:" + std::to_string(bound);

  auto built = kithra::build_app(kithra::app_config(), kithra::AssetTable::embedded(), kithra::process_env(),
                                 {.local_origin = origin,
                                  .credentials = kithra::linux_platform::create_secret_service_store()});
  if (!built) {
    std::fprintf(stderr, "kithra-serve: %s\n", built.error().c_str());
    return 1;
  }
  kithra::App& app = *built.value();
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
      if (name == "Content-Type") type = value;
      else res.set_header(name, value);
    }
    res.set_content(std::move(answer.body), uncompressed_type(type));
  };
  const std::string ipc_route = std::string(kIpcPrefix) + ".*";
  server.Post(ipc_route, ipc);
  server.Options(ipc_route, ipc);
  server.Put(ipc_route, ipc);
  server.Delete(ipc_route, ipc);
  server.Patch(ipc_route, ipc);

  server.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    auto asset = kithra::serve_asset(app.assets(), req.target);
    if (kithra::ends_with(asset.key, ".html")) asset.body = kithra::inject_start_script(asset.body, script);
    res.status = asset.status;
    res.set_header("Access-Control-Allow-Origin", origin);
    res.set_header("Cache-Control", "no-cache");
    res.set_content(std::move(asset.body), asset.mime);
  });

  std::printf("%s/\n", origin.c_str());
  std::fflush(stdout);
  server.listen_after_bind();
  return 0;
}
