/*
 * Reads, writes and deletes single secrets by key through libsecret's blocking calls, with a time
 * limit on each. An operation first runs the probe, which opens its own bus connection and asks
 * whether a Secret Service is running or startable, so a desktop without a keyring gets an early
 * error. Only then does the operation's Deadline start, and its cancellable goes into the
 * libsecret call. Failures come back as Result errors, with a separate message for a timeout. The
 * store keeps no state between calls.
 */
#include "secret_service_store.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "../../shell/gtk/glib_handles.h"

namespace kithra::linux_platform {

namespace {

using namespace std::chrono_literals;
using gtk::GCharPtr;
using gtk::GObjectPtr;

constexpr const char* kSecretsName = "org.freedesktop.secrets";
// Asking the bus whether a keyring is there answers at once when it works; a bus that does not
// answer this quickly is as good as none, and the interface then keeps secrets in memory.
constexpr int kProbeTimeoutMs = 1000;
// A keyring may ask the user to unlock it: give them time, but never leave a command hanging.
constexpr auto kOperationTimeout = 30s;

const SecretSchema* schema() {
  // Static because libsecret gets a pointer to it on every call. The entry with the null name ends
  // the attribute list, so "key" is the only attribute that tells items apart.
  static const SecretSchema s = {"com.brenmoor.kithra.Credential",
                                 SECRET_SCHEMA_NONE,
                                 {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

struct ErrorFree {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct VariantUnref {
  void operator()(GVariant* v) const {
    if (v) g_variant_unref(v);
  }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// A GCancellable that cancels itself when the time is up.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds limit) : cancellable_(g_cancellable_new()) {
    // Started in the body, once the mutex, condition variable and flag it uses are constructed.
    // The predicate is tested before waiting, so a destructor that sets done_ first is not missed.
    timer_ = std::thread([this, limit] {
      std::unique_lock lock(mutex_);
      if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) g_cancellable_cancel(cancellable_.get());
    });
  }
  // Wakes the timer early and joins it, so a fast operation does not sit out the limit and the
  // thread never outlives the members it uses.
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_one();
    timer_.join();
  }
  GCancellable* get() const { return cancellable_.get(); }
  bool expired() const { return g_cancellable_is_cancelled(cancellable_.get()); }

 private:
  GObjectPtr<GCancellable> cancellable_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread timer_;
};

Error unavailable(std::string_view why) { return Error{"the system keyring is not available: " + std::string(why)}; }

// The session bus address, found as GLib finds it but without starting a bus of our own.
std::optional<std::string> session_bus_address() {
  if (const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS"); env && *env) return std::string(env);
  // An empty variable counts as unset. With XDG_RUNTIME_DIR=/run/user/1000 and a socket there, the
  // result is "unix:path=/run/user/1000/bus".
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::error_code ec;
    const auto socket = std::filesystem::path(runtime) / "bus";
    if (std::filesystem::exists(socket, ec)) {
      // Characters such as "," and ";" separate parts of a D-Bus address, so a path holding them
      // must be escaped.
      GCharPtr escaped(g_dbus_address_escape_value(socket.c_str()));
      return "unix:path=" + std::string(escaped.get());
    }
  }
  return std::nullopt;
}

// Null on any failure, including a reply of another type than `reply_type`; the reason is dropped.
// The time limit applies to each call separately, and a floating `args` is consumed.
VariantPtr bus_call(GDBusConnection* bus, const char* method, GVariant* args, const char* reply_type) {
  return VariantPtr(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", method, args, G_VARIANT_TYPE(reply_type),
                                                G_DBUS_CALL_FLAGS_NONE, kProbeTimeoutMs, nullptr, nullptr));
}

// Answers quickly whether a Secret Service is running, or can be started by the bus.
Result<void> probe() {
  auto address = session_bus_address();
  if (!address) return unavailable("no session bus");
  Deadline deadline{std::chrono::milliseconds(kProbeTimeoutMs)};
  GError* raw = nullptr;
  // Greeting the bus ourselves keeps that call, too, within the probe's time.
  GObjectPtr<GDBusConnection> bus(g_dbus_connection_new_for_address_sync(
      address->c_str(), G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT, nullptr, deadline.get(), &raw));
  ErrorPtr error(raw);
  // A message bus accepts no other call before Hello. `error` is filled only by the connection
  // attempt, so a failed Hello gives the message without a reason in brackets.
  if (!bus || !bus_call(bus.get(), "Hello", nullptr, "(s)")) {
    return unavailable(std::string("cannot reach the session bus") +
                       (error ? std::string(" (") + error->message + ")" : std::string()));
  }

  // A running service settles the question. If this call fails or finds no owner, the activatable
  // names still decide.
  if (auto owned = bus_call(bus.get(), "NameHasOwner", g_variant_new("(s)", kSecretsName), "(b)")) {
    gboolean has_owner = FALSE;
    g_variant_get(owned.get(), "(b)", &has_owner);
    if (has_owner) return {};
  }
  // A keyring that is installed but not yet running counts as available, since the bus starts it
  // on the first call to its name.
  if (auto names = bus_call(bus.get(), "ListActivatableNames", nullptr, "(as)")) {
    GVariantIter* iter = nullptr;
    g_variant_get(names.get(), "(as)", &iter);
    const gchar* name = nullptr;
    bool found = false;
    // "&s" lends the name from the reply without copying it, so there is nothing to free per item.
    while (g_variant_iter_loop(iter, "&s", &name)) {
      if (g_strcmp0(name, kSecretsName) == 0) found = true;
    }
    g_variant_iter_free(iter);
    if (found) return {};
  }
  return unavailable("no Secret Service on the session bus");
}

Error failed(std::string_view what, const Deadline& deadline, const GError* error) {
  // The deadline is checked first because a cancelled call also sets an error, whose text would
  // speak only of a cancellation.
  if (deadline.expired()) return Error{"the system keyring did not answer in time"};
  // libsecret's messages name the service's fault, never the secret.
  return Error{std::string(what) + ": " + (error ? error->message : "unknown error")};
}

// Each method blocks its caller: first for the probe, then for up to kOperationTimeout, which
// starts counting only after the probe has succeeded.
class SecretServiceStore final : public CredentialStore {
 public:
  Result<std::optional<std::string>> get(const std::string& key) override {
    if (auto ready = probe(); !ready) return Error{ready.error()};
    Deadline deadline(kOperationTimeout);
    GError* raw = nullptr;
    gchar* secret =
        secret_password_lookup_nonpageable_sync(schema(), deadline.get(), &raw, "key", key.c_str(), nullptr);
    ErrorPtr error(raw);
    if (error) return failed("could not read from the system keyring", deadline, error.get());
    // No secret and no error means the key has no item: the result is a success holding an empty
    // optional, distinct from a failure.
    if (!secret) return std::optional<std::string>();
    std::optional<std::string> value(secret);
    secret_password_free(secret);  // wipes the keyring's copy
    return value;
  }

  Result<void> set(const std::string& key, const std::string& value) override {
    if (auto ready = probe(); !ready) return ready;
    Deadline deadline(kOperationTimeout);
    const std::string label = "Kithra: " + key;
    GError* raw = nullptr;
    // An item already stored under the same key is updated, not duplicated. The label is only what
    // keyring tools display; lookups go by the "key" attribute.
    secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), deadline.get(), &raw,
                               "key", key.c_str(), nullptr);
    ErrorPtr error(raw);
    if (error) return failed("could not write to the system keyring", deadline, error.get());
    return {};
  }

  Result<void> remove(const std::string& key) override {
    if (auto ready = probe(); !ready) return ready;
    Deadline deadline(kOperationTimeout);
    GError* raw = nullptr;
    // The call's false return also covers "nothing matched", so only the error is checked:
    // removing a key that is not there succeeds.
    secret_password_clear_sync(schema(), deadline.get(), &raw, "key", key.c_str(), nullptr);
    ErrorPtr error(raw);
    if (error) return failed("could not remove from the system keyring", deadline, error.get());
    return {};
  }
};

}  // namespace

std::unique_ptr<CredentialStore> create_secret_service_store() { return std::make_unique<SecretServiceStore>(); }

}  // namespace kithra::linux_platform
