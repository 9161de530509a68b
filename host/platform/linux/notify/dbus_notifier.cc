#include "dbus_notifier.h"

#include <gio/gio.h>
#include <unistd.h>

#include <deque>
#include <map>
#include <memory>

namespace kithra::linux_platform {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
struct VariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// Every call to the service is asynchronous and answered on the window system's thread, so a slow
// or stuck service never holds the window. Notices go one at a time, in order: a notice that
// replaces an earlier one of its tag must know the id the service gave that one.
class Service : public std::enable_shared_from_this<Service> {
 public:
  Service(std::string app_name, std::string desktop_entry)
      : app_name_(std::move(app_name)), desktop_entry_(std::move(desktop_entry)), cancellable_(g_cancellable_new()) {}

  ~Service() {
    forget_bus();
    g_object_unref(cancellable_);
  }

  void show(const Notice& notice, Notifier::Shown shown) {
    queue_.push_back({notice, std::move(shown)});
    next();
  }

  void on_activated(Notifier::Activated activated) { activated_ = std::move(activated); }

  // The notifier is going: calls still on their way are cancelled and nobody is answered any more.
  void close() {
    closed_ = true;
    g_cancellable_cancel(cancellable_);
    forget_bus();
  }

 private:
  struct Pending {
    Notice notice;
    Notifier::Shown shown;
  };

  // What an asynchronous call carries to its answer: the service, kept alive until then.
  struct Call {
    std::shared_ptr<Service> service;
  };
  Call* keep() { return new Call{shared_from_this()}; }

  // Calls `method` of the service: `answered` gets the reply; a failure answers the notice at the front.
  template <void (Service::*answered)(GVariant* reply)>
  void call(const char* method, GVariant* args, const char* reply_type) {
    g_dbus_connection_call(bus_, kService, kPath, kService, method, args, G_VARIANT_TYPE(reply_type),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancellable_, replied<answered>, keep());
  }
  template <void (Service::*answered)(GVariant* reply)>
  static void replied(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Call> call(static_cast<Call*>(data));
    GError* error = nullptr;
    const VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
    if (!reply) return call->service->finish(error);
    (call->service.get()->*answered)(reply.get());
  }

  void next() {
    if (busy_ || queue_.empty() || closed_) return;
    busy_ = true;
    if (bus_ && !g_dbus_connection_is_closed(bus_)) return ask_capabilities();
    forget_bus();
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_, bus_found, keep());
  }

  static void bus_found(GObject*, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Call> call(static_cast<Call*>(data));
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (!bus) return call->service->finish(error);
    call->service->connected(bus);
  }

  void connected(GDBusConnection* bus) {
    bus_ = bus;
    // Signals come only from whoever owns the service's name.
    auto subscribe = [this](const char* member, GDBusSignalCallback callback) {
      return g_dbus_connection_signal_subscribe(bus_, kService, kService, member, kPath, nullptr,
                                                G_DBUS_SIGNAL_FLAGS_NONE, callback,
                                                new std::weak_ptr<Service>(weak_from_this()),
                                                [](gpointer p) { delete static_cast<std::weak_ptr<Service>*>(p); });
    };
    action_signal_ = subscribe("ActionInvoked", on_action);
    closed_signal_ = subscribe("NotificationClosed", on_closed);
    ask_capabilities();
  }

  // Asked before each notice: services that read markup in the body (a later one may) would take
  // a contact's "<" or "&" as markup.
  void ask_capabilities() { call<&Service::capabilities_known>("GetCapabilities", nullptr, "(as)"); }

  void capabilities_known(GVariant* reply) {
    bool markup = false;
    GVariantIter* caps = nullptr;
    const gchar* cap = nullptr;
    g_variant_get(reply, "(as)", &caps);
    while (g_variant_iter_next(caps, "&s", &cap)) markup = markup || g_strcmp0(cap, "body-markup") == 0;
    g_variant_iter_free(caps);
    send(markup);
  }

  void send(bool markup) {
    const Notice& notice = queue_.front().notice;
    std::unique_ptr<gchar, GFree> escaped(markup ? g_markup_escape_text(notice.body.c_str(), -1) : nullptr);
    // A notice with the tag of one still on screen takes its place rather than stacking.
    const auto replaced = by_tag_.find(notice.tag);
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", notice.action_label.empty() ? "Open" : notice.action_label.c_str());
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(desktop_entry_.c_str()));
    g_variant_builder_add(&hints, "{sv}", "category", g_variant_new_string("reminder"));
    g_variant_builder_add(&hints, "{sv}", "sender-pid", g_variant_new_int64(getpid()));
    GVariant* args = g_variant_new(
        "(susssasa{sv}i)", app_name_.c_str(), replaced == by_tag_.end() ? 0u : replaced->second, desktop_entry_.c_str(),
        notice.title.c_str(), escaped ? escaped.get() : notice.body.c_str(), &actions, &hints, -1);
    call<&Service::notified>("Notify", args, "(u)");
  }

  void notified(GVariant* reply) {
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    const Notice& notice = queue_.front().notice;
    if (auto old = by_tag_.find(notice.tag); old != by_tag_.end() && old->second != id) on_screen_.erase(old->second);
    by_tag_[notice.tag] = id;
    on_screen_[id] = {notice.tag, notice.contact_id};
    finish(nullptr);
  }

  // Answers the notice at the front (`error` taken, or none: shown) and goes on with the next.
  void finish(GError* error) {
    Result<void> result;
    if (error) {
      g_dbus_error_strip_remote_error(error);
      result = Error{std::string("the notification service did not answer: ") + error->message};
      g_error_free(error);
    }
    if (closed_) return;
    Pending done = std::move(queue_.front());
    queue_.pop_front();
    busy_ = false;
    done.shown(std::move(result));
    next();
  }

  void forget_bus() {
    if (!bus_) return;
    g_dbus_connection_signal_unsubscribe(bus_, action_signal_);
    g_dbus_connection_signal_unsubscribe(bus_, closed_signal_);
    g_object_unref(bus_);
    bus_ = nullptr;
    by_tag_.clear();
    on_screen_.clear();
  }

  static std::shared_ptr<Service> from(gpointer data) { return static_cast<std::weak_ptr<Service>*>(data)->lock(); }

  static void on_action(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                        gpointer data) {
    auto self = from(data);
    if (!self || self->closed_ || !g_variant_is_of_type(params, G_VARIANT_TYPE("(us)"))) return;
    guint32 id = 0;
    const gchar* action = nullptr;
    g_variant_get(params, "(u&s)", &id, &action);
    const auto it = self->on_screen_.find(id);
    if (it == self->on_screen_.end() || g_strcmp0(action, "default") != 0) return;
    if (self->activated_) self->activated_(it->second.contact_id);
  }

  static void on_closed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                        gpointer data) {
    auto self = from(data);
    if (!self || !g_variant_is_of_type(params, G_VARIANT_TYPE("(uu)"))) return;
    guint32 id = 0;
    guint32 reason = 0;
    g_variant_get(params, "(uu)", &id, &reason);
    const auto it = self->on_screen_.find(id);
    if (it == self->on_screen_.end()) return;
    if (auto tag = self->by_tag_.find(it->second.tag); tag != self->by_tag_.end() && tag->second == id) {
      self->by_tag_.erase(tag);
    }
    self->on_screen_.erase(it);
  }

  struct OnScreen {
    std::string tag;
    std::string contact_id;
  };

  std::string app_name_;
  std::string desktop_entry_;
  GCancellable* cancellable_;
  GDBusConnection* bus_ = nullptr;
  guint action_signal_ = 0;
  guint closed_signal_ = 0;
  std::deque<Pending> queue_;
  bool busy_ = false;
  bool closed_ = false;
  std::map<std::string, guint32> by_tag_;  // the id of the notice each tag has on screen
  std::map<guint32, OnScreen> on_screen_;  // what each notice on screen opens
  Notifier::Activated activated_;
};

class DBusNotifier final : public Notifier {
 public:
  DBusNotifier(std::string app_name, std::string desktop_entry)
      : service_(std::make_shared<Service>(std::move(app_name), std::move(desktop_entry))) {}
  ~DBusNotifier() override { service_->close(); }

  void show(const Notice& notice, Shown shown) override { service_->show(notice, std::move(shown)); }
  void on_activated(Activated activated) override { service_->on_activated(std::move(activated)); }

 private:
  std::shared_ptr<Service> service_;
};

}  // namespace

std::unique_ptr<Notifier> create_dbus_notifier(const std::string& app_name, const std::string& desktop_entry) {
  return std::make_unique<DBusNotifier>(app_name, desktop_entry);
}

}  // namespace kithra::linux_platform
