/*
 * Works out per-user folders from environment variables, read through an `EnvLookup` so that a
 * caller can supply its own values. The functions only compute paths; a missing home folder comes
 * back as an error.
 */
#include "paths.h"

#include <cstdlib>

#include "config.h"

namespace kithra {

EnvLookup process_env() {
  // Copies the value at once, since a later change to the environment may invalidate the pointer
  // from `getenv`.
  return [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

namespace {

// The XDG rules: the variable when it holds an absolute path, else $HOME + fallback.
Result<std::filesystem::path> base_dir(const EnvLookup& env, const char* var, const char* fallback) {
  // A relative or empty value counts as unset. `fallback` must be relative, because appending an
  // absolute path would replace the home folder.
  if (auto v = env(var); v && !v->empty() && v->front() == '/') return std::filesystem::path(*v);
  auto home = env("HOME");
  if (!home || home->empty()) {
    return Error{std::string("no home folder: set HOME or ") + var};
  }
  return std::filesystem::path(*home) / fallback;
}

}  // namespace

Result<std::filesystem::path> data_folder(const EnvLookup& env) {
  auto base = base_dir(env, "XDG_DATA_HOME", ".local/share");
  if (!base) return base;
  return *base / std::string(app_config().identifier);
}

namespace {

Result<std::filesystem::path> app_local_data_folder(const EnvLookup& env) {
  auto base = base_dir(env, "XDG_STATE_HOME", ".local/state");
  if (!base) return base;
  return *base / std::string(app_config().identifier);
}

Result<std::filesystem::path> home_folder(const EnvLookup& env) {
  auto home = env("HOME");
  if (!home || home->empty()) return Error{"no home folder: set HOME"};
  return std::filesystem::path(*home);
}

}  // namespace

// With `XDG_STATE_HOME` unset and `HOME` at /home/u, this gives
// /home/u/.local/state/<identifier>/webview.
Result<std::filesystem::path> webview_profile_folder(const EnvLookup& env) {
  auto folder = app_local_data_folder(env);
  if (!folder) return folder;
  return *folder / "webview";
}

// The outer optional tells an unknown name from a known folder that could not be worked out, which
// is an error inside it.
std::optional<Result<std::filesystem::path>> named_folder(std::string_view name, const EnvLookup& env) {
  if (name == "appData") return data_folder(env);
  if (name == "appLocalData") return app_local_data_folder(env);
  if (name == "home") return home_folder(env);
  return std::nullopt;
}

}  // namespace kithra
