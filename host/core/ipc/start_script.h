#pragma once
#include <string>
#include <string_view>

namespace kithra {

struct StartScriptConfig {
  std::string invoke_key;
  std::string ipc_base;  // commands are POSTed to ipc_base + encoded command name
  std::string window_label = "main";
  std::string webview_label = "main";
  std::string channel;  // message handler name of the fallback channel; empty when there is none
  // The web view paints without compositing: see-through surfaces cannot blur what is behind them,
  // so the page draws them opaque.
  bool flat_paint = false;
};

// The script every page of the window gets before its own scripts.
std::string start_script(const StartScriptConfig& config);
// `html` with `script` inlined as the first element of its head, carrying `nonce` when one is given
// (the page's content policy lets it run by that).
std::string inject_start_script(std::string_view html, std::string_view script, std::string_view nonce = {});

}  // namespace kithra
