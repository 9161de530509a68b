#include "content_policy.h"

#include <cctype>
#include <optional>

#include "../text.h"

namespace kithra {

namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The few character references an attribute written by a build tool holds.
std::string decode_references(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kReferences[] = {
      {"&#39;", '\''}, {"&#x27;", '\''}, {"&apos;", '\''}, {"&quot;", '"'},
      {"&#34;", '"'},  {"&amp;", '&'},   {"&lt;", '<'},    {"&gt;", '>'},
  };
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [reference, c] : kReferences) {
        if (text.substr(i, reference.size()) == reference) {
          out.push_back(c);
          i += reference.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out.push_back(text[i++]);
  }
  return out;
}

// The value of attribute `name` in a start tag's text (what lies between "<meta" and ">").
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
  size_t i = 0;
  while (i < tag.size()) {
    while (i < tag.size() && (space(tag[i]) || tag[i] == '/')) i++;
    const size_t start = i;
    while (i < tag.size() && !space(tag[i]) && tag[i] != '=' && tag[i] != '/') i++;
    const auto attribute_name = tag.substr(start, i - start);
    while (i < tag.size() && space(tag[i])) i++;
    std::string_view value;
    if (i < tag.size() && tag[i] == '=') {
      i++;
      while (i < tag.size() && space(tag[i])) i++;
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        const char quote = tag[i++];
        const size_t end = tag.find(quote, i);
        if (end == std::string_view::npos) return std::nullopt;
        value = tag.substr(i, end - i);
        i = end + 1;
      } else {
        const size_t begin = i;
        while (i < tag.size() && !space(tag[i])) i++;
        value = tag.substr(begin, i - begin);
      }
    }
    if (attribute_name.empty()) break;
    if (iequals(attribute_name, name)) return decode_references(value);
  }
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string built_policy(std::string_view html) {
  for (size_t at = 0; (at = html.find('<', at)) != std::string_view::npos; at++) {
    if (!iequals(html.substr(at, 5), "<meta") || at + 5 >= html.size() || !space(html[at + 5])) continue;
    const size_t end = html.find('>', at);
    if (end == std::string_view::npos) break;
    const auto tag = html.substr(at + 5, end - at - 5);
    const auto equiv = attribute(tag, "http-equiv");
    if (!equiv || !iequals(trim(*equiv), "Content-Security-Policy")) continue;
    return std::string(trim(attribute(tag, "content").value_or("")));
  }
  return {};
}

std::string policy_header(std::string_view built) {
  std::string header(built);
  if (!header.empty()) header += "; ";
  header += "frame-ancestors 'none'";
  return header;
}

std::string with_script_nonce(std::string_view policy, std::string_view nonce) {
  std::string out;
  bool first = true;
  for (size_t start = 0; start <= policy.size();) {
    size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    std::string directive(trim(policy.substr(start, end - start)));
    const auto name = directive.substr(0, directive.find_first_of(" \t"));
    if (iequals(name, "script-src")) directive.append(" 'nonce-").append(nonce).append("'");
    if (!directive.empty()) {
      if (!first) out += "; ";
      out += directive;
      first = false;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace kithra
