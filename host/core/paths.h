#pragma once
// Per-user folders, from the XDG base-directory variables. Nothing here creates a folder.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace kithra {

using EnvLookup = std::function<std::optional<std::string>(const char*)>;
EnvLookup process_env();

// ${XDG_DATA_HOME:-$HOME/.local/share}/<identifier>: kithra.db and .window-state.json.
Result<std::filesystem::path> data_folder(const EnvLookup& env);
// ${XDG_STATE_HOME:-$HOME/.local/state}/<identifier>/webview: the web view's profile.
Result<std::filesystem::path> webview_profile_folder(const EnvLookup& env);

// The folders a page may ask for by name: "appData" (the data folder above), "appLocalData"
// (${XDG_STATE_HOME:-$HOME/.local/state}/<identifier>, which holds the web view's profile) and
// "home". Nothing for any other name.
std::optional<Result<std::filesystem::path>> named_folder(std::string_view name, const EnvLookup& env);

}  // namespace kithra
