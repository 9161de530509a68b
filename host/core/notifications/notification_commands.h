#pragma once
// `plugin:notification|show {tag, title, body, actionLabel, contactId}` shows a desktop
// notification; everything in it is checked first, since it comes from the page.
#include "../ipc/command_args.h"
#include "../ipc/command_router.h"
#include "notifier.h"

namespace kithra {

// Longest texts accepted, in bytes; a notification is a line and a sentence, not a document.
inline constexpr size_t kMaxNoticeTitle = 256;
inline constexpr size_t kMaxNoticeBody = 1024;
inline constexpr size_t kMaxNoticeId = 64;

Result<Notice> parse_notice(const CommandArgs& args);
void add_notification_commands(CommandRouter& router, Notifier& notifier);

}  // namespace kithra
