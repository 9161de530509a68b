/*
 * Builds the start script by putting the window's settings, as a JSON object, into a generated
 * template, and can inline a script into an HTML page. The two steps are separate: the second
 * takes whatever script text it is handed.
 */
#include "start_script.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "../text.h"
#include "start_script_js.h"  // generated: kStartScriptTemplate

namespace kithra {

std::string start_script(const StartScriptConfig& config) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  w.Key("invokeKey");
  w.String(config.invoke_key.c_str());
  w.Key("ipcBase");
  w.String(config.ipc_base.c_str());
  w.Key("windowLabel");
  w.String(config.window_label.c_str());
  w.Key("webviewLabel");
  w.String(config.webview_label.c_str());
  w.Key("channel");
  // The script sees null, not an empty string, when there is no fallback channel.
  if (config.channel.empty()) {
    w.Null();
  } else {
    w.String(config.channel.c_str());
  }
  w.Key("flatPaint");
  w.Bool(config.flat_paint);
  w.EndObject();

  std::string script(kStartScriptTemplate);
  constexpr std::string_view placeholder = "__KITHRA_CONFIG__";
  // Only the first placeholder is replaced, so the template must hold it exactly where the object
  // belongs.
  script.replace(script.find(placeholder), placeholder.size(), buffer.GetString(), buffer.GetSize());
  return script;
}

std::string inject_start_script(std::string_view html, std::string_view script, std::string_view nonce) {
  std::string tag = "<script";
  if (!nonce.empty()) tag.append(" nonce=\"").append(nonce).append("\"");
  tag.append(">");
  tag.append(script);
  tag.append("</script>");
  // Stays 0 when no head tag is found, which puts the script before the whole page.
  size_t at = 0;
  for (size_t i = 0; i + 5 <= html.size(); ++i) {
    // The character after "<head" is checked too, so that "<header>" is not taken for the head.
    if (html[i] == '<' && iequals(html.substr(i, 5), "<head") &&
        (i + 5 == html.size() || html[i + 5] == '>' || html[i + 5] == ' ')) {
      auto close = html.find('>', i);
      if (close != std::string_view::npos) at = close + 1;
      break;
    }
  }
  std::string out(html.substr(0, at));
  out.append(tag);
  out.append(html.substr(at));
  return out;
}

}  // namespace kithra
