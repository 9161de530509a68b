/*
 * Registers the path commands, which work on the text of paths and don't look at the files they
 * name. A request passes through the wrapper made by `add`, which parses the arguments, calls the
 * command's PathAnswer and sends its JSON text or its error. Only two commands depend on more than
 * their arguments: `resolve` starts at the process's current folder, and `resolve_directory` asks
 * named_folder with the environment lookup.
 */
#include <rapidjson/document.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "../ipc/command_args.h"
#include "../ipc/json_text.h"
#include "../paths.h"
#include "builtin_commands.h"

namespace kithra {

namespace fs = std::filesystem;

namespace {

// Lexically normal, without a trailing separator (except for the root), "." for nothing.
std::string tidy(const fs::path& p) {
  // Normalizing comes first because it can leave a trailing separator itself: "a/b/.." becomes
  // "a/", then "a". The size test in the loop keeps the root "/" whole.
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == fs::path::preferred_separator) s.pop_back();
  return s.empty() ? "." : s;
}

// With a trailing separator left on, "/a/b/" would have an empty filename and "/a/b" as its
// parent, instead of "b" and "/a".
fs::path without_trailing_separators(std::string s) {
  while (s.size() > 1 && s.back() == fs::path::preferred_separator) s.pop_back();
  return fs::path(s);
}

// One element that isn't a text rejects the whole list, while an empty array is valid. `command`
// serves only the error message.
Result<std::vector<std::string>> path_list(const CommandArgs& args, std::string_view command) {
  const rapidjson::Value* v = args.value("paths");
  if (!v || !v->IsArray()) return Error{bad_argument(command, "paths", "an array of texts")};
  std::vector<std::string> out;
  for (const auto& item : v->GetArray()) {
    if (!item.IsString()) return Error{bad_argument(command, "paths", "an array of texts")};
    out.emplace_back(item.GetString(), item.GetStringLength());
  }
  return out;
}

using PathAnswer = std::function<Result<std::string>(const CommandArgs&)>;  // JSON text

// `answer` has to return finished JSON, as its text is sent without further encoding. Each request
// gets one response, whichever step fails.
void add(CommandRouter& router, const char* name, PathAnswer answer) {
  router.add(std::string("plugin:path|") + name,
             [answer = std::move(answer)](const InvokeRequest& request, const Responder& respond) {
               auto args = CommandArgs::parse(request);
               if (!args) return respond(InvokeResponse::failure(args.error()));
               auto json = answer(*args);
               respond(json ? InvokeResponse::success(*json) : InvokeResponse::failure(json.error()));
             });
}

// The command's single `path` argument.
PathAnswer with_path(const char* command, std::function<Result<std::string>(const std::string&)> fn) {
  // `command` is kept as a bare pointer, so it has to outlive the handler; the callers here pass
  // string literals.
  return [command, fn = std::move(fn)](const CommandArgs& args) -> Result<std::string> {
    auto path = args.string("path");
    if (!path) return Error{bad_argument(command, "path", "a text")};
    return fn(*path);
  };
}

}  // namespace

// `env` is captured by copy, so the handler doesn't depend on the caller's object staying alive.
void add_path_commands(CommandRouter& router, const EnvLookup& env) {
  add(router, "basename", [](const CommandArgs& args) -> Result<std::string> {
    auto path = args.string("path");
    if (!path) return Error{bad_argument("basename", "path", "a text")};
    std::string name = without_trailing_separators(*path).filename().string();
    // `ext` is a plain suffix, dot included: "notes.txt" with ".txt" gives "notes", with "txt" it
    // gives "notes.". A name equal to the suffix stays whole, so the result is not cut to nothing.
    if (auto ext = args.string("ext"); ext && !ext->empty() && name.size() > ext->size() && name.ends_with(*ext)) {
      name.resize(name.size() - ext->size());
    }
    // The empty path and the root have no last component to name.
    if (name.empty() || name == std::string(1, fs::path::preferred_separator)) {
      return Error{"Couldn't get the basename"};
    }
    return json_string(name);
  });
  add(router, "dirname", with_path("dirname", [](const std::string& path) -> Result<std::string> {
        fs::path p = without_trailing_separators(path);
        // The root counts as having a parent, namely itself, so it needs the second test. A bare
        // "file" has none and fails the first.
        if (!p.has_parent_path() || p.parent_path() == p) return Error{"Couldn't get the parent directory"};
        return json_string(p.parent_path().string());
      }));
  add(router, "extname", with_path("extname", [](const std::string& path) -> Result<std::string> {
        std::string ext = without_trailing_separators(path).extension().string();
        // extension() includes the dot, so a size below 2 means no extension or a lone dot, as in
        // "a.". ".profile" counts as a name without extension, and "a.tar.gz" gives "gz".
        if (ext.size() < 2) return Error{"Couldn't get the extension of the file"};
        return json_string(ext.substr(1));
      }));
  add(router, "is_absolute", with_path("is_absolute", [](const std::string& path) -> Result<std::string> {
        // The bare words are already JSON, so json_string, which would make them texts, is left
        // out.
        return std::string(fs::path(path).is_absolute() ? "true" : "false");
      }));
  add(router, "normalize", with_path("normalize", [](const std::string& path) -> Result<std::string> {
        return json_string(tidy(fs::path(path)));
      }));
  add(router, "join", [](const CommandArgs& args) -> Result<std::string> {
    auto parts = path_list(args, "join");
    if (!parts) return Error{parts.error()};
    // For "a", "/b", "../c" this grows to "a", "a/b", "a/b/../c", and tidy makes it "a/c". With no
    // parts or only empty ones the answer is ".".
    fs::path joined;
    for (const auto& part : *parts) {
      if (part.empty()) continue;
      fs::path p(part);
      // Later absolute parts are joined, not put in place of what came before.
      joined /= joined.empty() ? p : p.relative_path();
    }
    return json_string(tidy(joined));
  });
  add(router, "resolve", [](const CommandArgs& args) -> Result<std::string> {
    auto parts = path_list(args, "resolve");
    if (!parts) return Error{parts.error()};
    std::error_code ec;
    // The error_code overload reports a current folder that can't be read, for instance a deleted
    // one, without throwing.
    fs::path resolved = fs::current_path(ec);
    if (ec) return Error{"Couldn't read the current folder: " + ec.message()};
    for (const auto& part : *parts) {
      // From "/w", the parts "a", "/x", "y" give "/w/a", "/x", "/x/y".
      if (!part.empty()) resolved /= fs::path(part);  // an absolute part starts over
    }
    return json_string(tidy(resolved));
  });
  // A per-user folder by name, with an optional relative path inside it: where the page can tell
  // the user their data lies. Nothing is created or read.
  add(router, "resolve_directory", [env](const CommandArgs& args) -> Result<std::string> {
    auto name = args.string("directory");
    // Two layers of failure: an empty optional means that no known folder was named, while a
    // folder that holds an error was known but could not be found out. Each gets its own message
    // below.
    auto folder = name ? named_folder(*name, env) : std::nullopt;
    if (!folder) return Error{bad_argument("resolve_directory", "directory", "one of appData, appLocalData, home")};
    if (!*folder) return Error{folder->error()};
    fs::path resolved = **folder;
    // A null `path` counts as absent and gives the folder itself.
    if (args.value("path") && !args.value("path")->IsNull()) {
      auto inside = args.string("path");
      if (!inside) return Error{bad_argument("resolve_directory", "path", "a text")};
      // An absolute path counts from the folder, as in join.
      resolved /= fs::path(*inside).relative_path();
    }
    return json_string(tidy(resolved));
  });
}

}  // namespace kithra
