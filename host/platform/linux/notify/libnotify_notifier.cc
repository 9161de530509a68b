#include "libnotify_notifier.h"

#include <libnotify/notify.h>

#include <map>
#include <memory>

namespace kithra::linux_platform {

namespace {

struct NotificationUnref {
  void operator()(NotifyNotification* n) const {
    if (n) g_object_unref(n);
  }
};
using NotificationPtr = std::unique_ptr<NotifyNotification, NotificationUnref>;

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};

class LibnotifyNotifier final : public Notifier {
 public:
  LibnotifyNotifier(std::string app_name, std::string desktop_entry)
      : app_name_(std::move(app_name)), desktop_entry_(std::move(desktop_entry)) {}

  ~LibnotifyNotifier() override {
    // Closing the connection's signal handlers before the callbacks' owner goes.
    shown_.clear();
    if (notify_is_initted()) notify_uninit();
  }

  Result<void> show(const Notice& notice) override {
    // Initialising touches no bus; the first notification does, so a run that never notifies
    // never needs a notification service.
    if (!notify_is_initted() && !notify_init(app_name_.c_str())) return Error{"cannot start libnotify"};
    const std::string body = body_text(notice.body);
    NotificationPtr n(
        notify_notification_new(notice.title.c_str(), body.empty() ? nullptr : body.c_str(), desktop_entry_.c_str()));
    notify_notification_set_hint(n.get(), "desktop-entry", g_variant_new_string(desktop_entry_.c_str()));
    notify_notification_set_category(n.get(), "reminder");
    notify_notification_add_action(
        n.get(), "default", notice.action_label.empty() ? "Open" : notice.action_label.c_str(), on_action,
        new Action{this, notice.contact_id}, [](gpointer p) { delete static_cast<Action*>(p); });
    // A notification with the same tag still on screen is replaced rather than stacked.
    if (auto old = shown_.find(notice.tag); old != shown_.end()) {
      (void)notify_notification_close(old->second.get(), nullptr);
      shown_.erase(old);
    }
    GError* error = nullptr;
    if (!notify_notification_show(n.get(), &error)) {
      std::string message = error ? error->message : "unknown error";
      g_clear_error(&error);
      return Error{"the notification service did not answer: " + message};
    }
    // Kept alive: the default action reaches us only through the object that showed it.
    shown_[notice.tag] = std::move(n);
    return {};
  }

  void on_activated(Activated activated) override { activated_ = std::move(activated); }

 private:
  struct Action {
    LibnotifyNotifier* self;
    std::string contact_id;
  };

  static void on_action(NotifyNotification*, char*, gpointer data) {
    auto* action = static_cast<Action*>(data);
    if (action->self->activated_) action->self->activated_(action->contact_id);
  }

  // Services that read markup in the body would take a contact's "<" or "&" as markup: there the
  // text is escaped, elsewhere it goes as it is.
  static std::string body_text(const std::string& text) {
    if (text.empty() || !reads_markup()) return text;
    std::unique_ptr<gchar, GFree> escaped(g_markup_escape_text(text.c_str(), -1));
    return escaped.get();
  }

  static bool reads_markup() {
    GList* caps = notify_get_server_caps();
    bool markup = false;
    for (GList* c = caps; c; c = c->next) markup = markup || g_strcmp0(static_cast<char*>(c->data), "body-markup") == 0;
    g_list_free_full(caps, g_free);
    return markup;
  }

  std::string app_name_;
  std::string desktop_entry_;
  Activated activated_;
  std::map<std::string, NotificationPtr> shown_;
};

}  // namespace

std::unique_ptr<Notifier> create_libnotify_notifier(const std::string& app_name, const std::string& desktop_entry) {
  return std::make_unique<LibnotifyNotifier>(app_name, desktop_entry);
}

}  // namespace kithra::linux_platform
