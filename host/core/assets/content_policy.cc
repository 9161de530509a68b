/*
 * Reads, extends and rewrites the Content-Security-Policy of an HTML page as plain text, without a
 * full HTML or policy parser. A page's policy is found by scanning for its meta tag, and
 * directives gain sources by splitting the policy at semicolons. A server origin taken from the
 * page's URL passes strict checks before it is written into a policy. The header and the meta tag
 * have to be widened together, because a browser enforces both and a connection needs the consent
 * of each.
 */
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
  // One pass from left to right, so decoded text is not decoded again: "&amp;lt;" becomes "&lt;",
  // not "<". An "&" that starts no listed reference is copied as it is.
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
  // Each round reads one name and its optional value. For ` content="a b" x`, the first round
  // yields name `content` and value `a b`, and the next yields `x` with an empty value.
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
        // An opening quote without its partner ends the search, as the rest can't be split into
        // attributes.
        if (end == std::string_view::npos) return std::nullopt;
        value = tag.substr(i, end - i);
        i = end + 1;
      } else {
        const size_t begin = i;
        while (i < tag.size() && !space(tag[i])) i++;
        value = tag.substr(begin, i - begin);
      }
    }
    // The name is empty at the end of the tag or at a stray "=".
    if (attribute_name.empty()) break;
    // The first of several attributes with the same name wins. One without a value gives an empty
    // string, which differs from the nullopt of a missing one.
    if (iequals(attribute_name, name)) return decode_references(value);
  }
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

struct PolicyTag {
  size_t start;  // at its "<"
  size_t end;    // at its ">"
  std::string policy;
};

// The first meta tag that carries a policy.
std::optional<PolicyTag> find_policy_tag(std::string_view html) {
  for (size_t at = 0; (at = html.find('<', at)) != std::string_view::npos; at++) {
    // A space character has to follow, so that "<metadata>" is passed over; the length test comes
    // first because it guards the index html[at + 5].
    if (!iequals(html.substr(at, 5), "<meta") || at + 5 >= html.size() || !space(html[at + 5])) continue;
    const size_t end = html.find('>', at);
    if (end == std::string_view::npos) break;
    const auto tag = html.substr(at + 5, end - at - 5);
    const auto equiv = attribute(tag, "http-equiv");
    if (!equiv || !iequals(trim(*equiv), "Content-Security-Policy")) continue;
    // A policy tag without content still counts and ends the search, with an empty policy.
    return PolicyTag{at, end, std::string(trim(attribute(tag, "content").value_or("")))};
  }
  return std::nullopt;
}

// `policy` with `addition` appended to each directive called `name`.
std::string append_to_directive(std::string_view policy, std::string_view name, std::string_view addition) {
  std::string out;
  bool first = true;
  // With `<=`, an empty policy or a trailing ";" gives one last empty piece, which is dropped
  // below. After the last piece start is policy.size() + 1, which ends the loop.
  for (size_t start = 0; start <= policy.size();) {
    size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    std::string directive(trim(policy.substr(start, end - start)));
    const auto directive_name = directive.substr(0, directive.find_first_of(" \t"));
    // `addition` has to bring its own leading space: "script-src 'self'" plus " 'nonce-x'" gives
    // "script-src 'self' 'nonce-x'".
    if (iequals(directive_name, name)) directive.append(addition);
    if (!directive.empty()) {
      if (!first) out += "; ";
      out += directive;
      first = false;
    }
    start = end + 1;
  }
  return out;
}

// A host name as a policy's host source can name it: letters, digits, dots and hyphens.
bool plain_host(std::string_view host) {
  // The allowed characters also keep out "/", "@", spaces and ";", so a path, a user name or a
  // further directive can't come along with the host.
  if (host.empty() || host.front() == '.' || host.back() == '.') return false;
  for (const char c : host) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
  }
  return true;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string built_policy(std::string_view html) {
  const auto tag = find_policy_tag(html);
  return tag ? tag->policy : std::string();
}

std::string policy_header(std::string_view built) {
  std::string header(built);
  if (!header.empty()) header += "; ";
  header += "frame-ancestors 'none'";
  return header;
}

std::string with_script_nonce(std::string_view policy, std::string_view nonce) {
  return append_to_directive(policy, "script-src", std::string(" 'nonce-").append(nonce).append("'"));
}

std::string chosen_server_origin(std::string_view url, std::string_view param) {
  const size_t query = url.find('?');
  if (query == std::string_view::npos) return {};
  auto rest = url.substr(query + 1);
  rest = rest.substr(0, rest.find('#'));
  std::string value;
  for (size_t start = 0; start <= rest.size();) {
    size_t end = rest.find('&', start);
    if (end == std::string_view::npos) end = rest.size();
    const auto pair = rest.substr(start, end - start);
    // The character after the name has to be "=", so "servers=x" doesn't match "server". The loop
    // goes on after a match, so the last of several equal parameters wins.
    if (pair.size() > param.size() && pair.substr(0, param.size()) == param && pair[param.size()] == '=') {
      value = percent_decode_utf8(pair.substr(param.size() + 1));
    }
    start = end + 1;
  }
  std::string origin = lower(value);
  const bool secure = origin.rfind("https://", 0) == 0;
  if (!secure && origin.rfind("http://", 0) != 0) return {};
  const std::string_view authority = std::string_view(origin).substr(secure ? 8 : 7);
  const size_t colon = authority.find(':');
  const auto host = authority.substr(0, colon);
  if (!plain_host(host)) return {};
  if (colon != std::string_view::npos) {
    const auto port = authority.substr(colon + 1);
    // A colon needs one to five digits after it. A path behind the port fails the digit test, as a
    // path behind the host fails plain_host.
    if (port.empty() || port.size() > 5) return {};
    for (const char c : port) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return {};
    }
  }
  if (!secure && host != "localhost" && host != "127.0.0.1") return {};
  return origin;
}

std::string with_connect_origin(std::string_view policy, std::string_view origin) {
  const bool secure = origin.rfind("https://", 0) == 0;
  std::string socket = std::string(secure ? "wss://" : "ws://").append(origin.substr(secure ? 8 : 7));
  return append_to_directive(policy, "connect-src", std::string(" ").append(origin).append(" ").append(socket));
}

std::string with_page_policy(std::string_view html, std::string_view policy) {
  const auto tag = find_policy_tag(html);
  if (!tag) return std::string(html);
  // Escapes what would end the quoted attribute or read as a reference; decode_references turns it
  // back, so built_policy can read the new tag again.
  std::string escaped;
  for (const char c : policy) {
    if (c == '&')
      escaped += "&amp;";
    else if (c == '"')
      escaped += "&quot;";
    else if (c == '\'')
      escaped += "&#39;";
    else
      escaped += c;
  }
  std::string out(html.substr(0, tag->start));
  // The whole tag is written anew, so other attributes it had are not kept.
  out.append(R"(<meta http-equiv="Content-Security-Policy" content=")").append(escaped).append("\">");
  out.append(html.substr(tag->end + 1));
  return out;
}

void admit_chosen_server(std::string_view url, std::string& html, std::string& header) {
  for (const std::string_view param : {"server", "check"}) {
    const std::string origin = chosen_server_origin(url, param);
    if (origin.empty()) continue;
    header = with_connect_origin(header, origin);
    // The policy is read from `html` again in each round, so the origin to check is added to what
    // "server" has already brought in.
    html = with_page_policy(html, with_connect_origin(built_policy(html), origin));
  }
}

}  // namespace kithra
