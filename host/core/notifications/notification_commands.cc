/*
 * Checks the arguments of a page's notification request and passes the resulting `Notice` to the
 * `Notifier`. `parse_notice` takes the fields in a fixed order and stops at the first bad one, so
 * the page gets one error at a time. The answer to the page waits for the notifier's own result.
 */
#include "notification_commands.h"

#include <algorithm>

namespace kithra {

namespace {

constexpr std::string_view kCommand = "notification show";

bool id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

// Control characters other than a line break would reach the notification server as they are.
bool printable(std::string_view text, bool lines) {
  // The cast matters: where `char` is signed, the bytes of non-ASCII UTF-8 text are negative and
  // would count as below 0x20. A tab is refused even where line breaks are allowed.
  return std::none_of(text.begin(), text.end(), [lines](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && !(lines && c == '\n')) || u == 0x7f;
  });
}

// A missing optional argument becomes an empty string, while one that is present but not a text is
// an error even when optional.
Result<std::string> text_argument(const CommandArgs& args, const char* name, size_t max, bool required, bool lines) {
  auto value = args.string(name);
  if (!value) {
    if (!args.has(name)) {
      if (!required) return std::string();
      return Error{bad_argument(kCommand, name, "a non-empty text")};
    }
    return Error{bad_argument(kCommand, name, "a text")};
  }
  if (required && value->empty()) return Error{bad_argument(kCommand, name, "a non-empty text")};
  // The limit is in bytes, not characters, and inclusive: a title of 256 bytes passes, one of 257
  // fails.
  if (value->size() > max) return Error{format_text("{} is longer than {} bytes", {name, std::to_string(max)})};
  if (!printable(*value, lines)) return Error{format_text("{} holds control characters", {name})};
  return std::move(*value);
}

Result<std::string> id_argument(const CommandArgs& args, const char* name, bool required) {
  auto value = text_argument(args, name, kMaxNoticeId, required, false);
  if (!value) return value;
  // An empty optional id passes, as `all_of` is true for no characters.
  if (!std::all_of(value->begin(), value->end(), id_char)) {
    return Error{bad_argument(kCommand, name, "letters, digits, '-', '_' and '.' only")};
  }
  return value;
}

}  // namespace

Result<Notice> parse_notice(const CommandArgs& args) {
  auto tag = id_argument(args, "tag", true);
  if (!tag) return Error{tag.error()};
  auto title = text_argument(args, "title", kMaxNoticeTitle, true, false);
  if (!title) return Error{title.error()};
  // The body is the one field that may hold line breaks.
  auto body = text_argument(args, "body", kMaxNoticeBody, false, true);
  if (!body) return Error{body.error()};
  auto action = text_argument(args, "actionLabel", kMaxNoticeTitle, false, false);
  if (!action) return Error{action.error()};
  auto contact = id_argument(args, "contactId", false);
  if (!contact) return Error{contact.error()};
  return Notice{.tag = std::move(*tag),
                .title = std::move(*title),
                .body = std::move(*body),
                .action_label = std::move(*action),
                .contact_id = std::move(*contact)};
}

// The handler keeps a reference to `notifier`, which therefore has to outlive the router's use of
// it.
void add_notification_commands(CommandRouter& router, Notifier& notifier) {
  router.add("plugin:notification|show", [&notifier](const InvokeRequest& request, const Responder& respond) {
    auto args = CommandArgs::parse(request);
    if (!args) return respond(InvokeResponse::failure(args.error()));
    auto notice = parse_notice(*args);
    if (!notice) return respond(InvokeResponse::failure(notice.error()));
    // `respond` is copied into the callback because `show` returns before the result is known, and
    // the callback may run on another thread.
    notifier.show(*notice, [respond](const Result<void>& shown) {
      respond(shown ? InvokeResponse::success("null") : InvokeResponse::failure(shown.error()));
    });
  });
}

}  // namespace kithra
