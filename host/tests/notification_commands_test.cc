/*
 * Runs the notification command through a real router against a notifier that records instead of
 * showing. A payload goes in by dispatch, is checked, reaches the notifier as a Notice, and the
 * notifier's answer travels back as the command's response. The tests look at both ends: what was
 * recorded and what was answered. Two flags on the notifier choose how it answers and must be set
 * before the call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/notifications/notification_commands.h"

namespace kithra {
namespace {

// Records what would go to the desktop's notification service. It answers at once, or, when
// `hold` is set, keeps each answer until the test gives it.
struct RecordingNotifier final : Notifier {
  // A refused notice is not added here, so an empty list means nothing would have reached the
  // desktop.
  std::vector<Notice> shown;
  bool fail = false;
  bool hold = false;
  // Holds the pending answers in the order of shown, as long as hold was set from the start:
  // held[0] then belongs to shown[0].
  std::vector<Shown> held;
  void show(const Notice& notice, Shown answer) override {
    // Tested before fail, so with both flags set the notice is recorded and the answer waits.
    if (hold) {
      shown.push_back(notice);
      held.push_back(std::move(answer));
      return;
    }
    if (fail) return answer(Error{"no notification service"});
    shown.push_back(notice);
    answer({});
  }
  void on_activated(Activated) override {}
};

// The handlers reach the notifier that is given to them in the constructor. It is declared before
// the router, so it exists when they are registered and is destroyed after the router.
struct Commands {
  RecordingNotifier notifier;
  CommandRouter router{"kithra://localhost"};
  Commands() { add_notification_commands(router, notifier); }
  // Returns what the responder left in the local answer, so the notifier has to answer during
  // dispatch. With hold set the placeholder would come back, and the kept answer would refer to a
  // local that is gone; the test that holds answers therefore dispatches by itself.
  InvokeResponse call(std::string payload, const std::string& window = "main") {
    InvokeResponse answer{false, false, "<no answer>"};
    router.dispatch({.command = "plugin:notification|show",
                     .window_label = window,
                     .webview_label = window,
                     .origin = "kithra://localhost",
                     .payload = std::move(payload)},
                    [&](InvokeResponse r) { answer = std::move(r); });
    return answer;
  }
};

TEST(NotificationCommands, ShowsAWellFormedNotice) {
  Commands c;
  auto answer = c.call(
      R"({"tag":"due-1","title":"Time to catch up with Ana","body":"21 days <b>&</b>\nsince","actionLabel":"Open",)"
      R"("contactId":"3f2c-9a"})");
  ASSERT_TRUE(answer.ok) << answer.body;
  // Asserted before shown[0] is touched, since indexing an empty vector is undefined.
  ASSERT_EQ(c.notifier.shown.size(), 1u);
  const Notice& n = c.notifier.shown[0];
  EXPECT_EQ(n.tag, "due-1");
  EXPECT_EQ(n.title, "Time to catch up with Ana");
  // The body goes on as plain text; the platform escapes it for the service.
  EXPECT_EQ(n.body, "21 days <b>&</b>\nsince");
  EXPECT_EQ(n.action_label, "Open");
  EXPECT_EQ(n.contact_id, "3f2c-9a");
}

TEST(NotificationCommands, RefusesBadInputWithAClearMessage) {
  // One byte over the limit, the shortest title that must be refused.
  const std::string long_title(kMaxNoticeTitle + 1, 'x');
  struct Case {
    std::string payload;
    std::string error;
  };
  // An empty error text means that the wording is left open and just the refusal is checked, as
  // for the array payload. The others are JSON strings, so their quotes belong to the expected
  // body.
  const std::vector<Case> cases{
      {R"({"title":"t"})", R"("notification show: `tag` must be a non-empty text")"},
      {R"({"tag":"a b","title":"t"})", R"("notification show: `tag` must be letters, digits, '-', '_' and '.' only")"},
      {R"({"tag":"a","title":""})", R"("notification show: `title` must be a non-empty text")"},
      {R"({"tag":"a","title":3})", R"("notification show: `title` must be a text")"},
      {R"({"tag":"a","title":")" + long_title + R"("})", R"("title is longer than 256 bytes")"},
      {R"({"tag":"a","title":"t\u0007"})", R"("title holds control characters")"},
      {R"({"tag":"a","title":"t","body":"\u001b[31m"})", R"("body holds control characters")"},
      {R"({"tag":"a","title":"t","contactId":"../x"})",
       R"("notification show: `contactId` must be letters, digits, '-', '_' and '.' only")"},
      {R"(["not an object"])", ""},
  };
  for (const auto& [payload, error] : cases) {
    // A new router and notifier for each case, so that a notice let through by one could not be
    // blamed on the next.
    Commands c;
    auto answer = c.call(payload);
    EXPECT_FALSE(answer.ok) << payload;
    if (!error.empty()) {
      EXPECT_EQ(answer.body, error) << payload;
    }
    EXPECT_TRUE(c.notifier.shown.empty()) << payload;
  }
}

TEST(NotificationCommands, OptionalFieldsMayBeLeftOut) {
  Commands c;
  ASSERT_TRUE(c.call(R"({"tag":"due-many","title":"5 people"})").ok);
  // A field that was left out arrives as an empty string, so a notifier cannot tell it from one
  // sent empty.
  EXPECT_EQ(c.notifier.shown.at(0).body, "");
  EXPECT_EQ(c.notifier.shown.at(0).contact_id, "");
}

TEST(NotificationCommands, AServiceFailureComesBackAsAnError) {
  Commands c;
  c.notifier.fail = true;
  auto answer = c.call(R"({"tag":"a","title":"t"})");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.body, R"("no notification service")");
}

// The command is answered when the service answers, with what it answered, and not before.
TEST(NotificationCommands, TheAnswerIsTheServicesWhenItComes) {
  // Pairs what the service says with the response the page should get: plain success becomes the
  // JSON null, an error becomes a failure with the same text.
  struct Case {
    Result<void> service;
    InvokeResponse answer;
  };
  const std::vector<Case> cases{
      {Result<void>{}, InvokeResponse::success("null")},
      {Error{"the notification service did not answer: busy"},
       InvokeResponse::failure("the notification service did not answer: busy")},
  };
  for (const auto& c : cases) {
    Commands commands;
    commands.notifier.hold = true;
    // A list rather than a single value, so that a second answer to the same command would show up
    // in the count.
    std::vector<InvokeResponse> answers;
    commands.router.dispatch({.command = "plugin:notification|show",
                              .window_label = "main",
                              .webview_label = "main",
                              .origin = "kithra://localhost",
                              .payload = R"({"tag":"a","title":"t"})"},
                             [&](InvokeResponse r) { answers.push_back(std::move(r)); });
    // The notice has reached the notifier by now, which makes the empty list below mean "waiting"
    // and not "refused early".
    ASSERT_EQ(commands.notifier.held.size(), 1u);
    EXPECT_TRUE(answers.empty()) << "answered before the service did";
    commands.notifier.held[0](c.service);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].ok, c.answer.ok);
    EXPECT_EQ(answers[0].body, c.answer.body);
  }
}

// The same payload is tried from a window labelled page-1; the refusal has to come before the
// notifier is called.
TEST(NotificationCommands, OnlyTheMainWindowMayShowOne) {
  Commands c;
  EXPECT_FALSE(c.call(R"({"tag":"a","title":"t"})", "page-1").ok);
  EXPECT_TRUE(c.notifier.shown.empty());
}

}  // namespace
}  // namespace kithra
