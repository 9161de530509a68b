/*
 * Lets the page open and save files through tokens instead of paths. open and save show a dialog,
 * and the chosen path goes into chosen_, which yields the token sent back with the file's name.
 * read and write trade that token for the path and post the blocking file work to worker_. A token
 * from open therefore serves only read, and one from save only write.
 */
#include "file_commands.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "../ipc/command_args.h"
#include "../text.h"
#include "file_io.h"

namespace kithra {

namespace {

// Missing titles and names become empty texts, while a malformed filter list fails the whole
// request before a dialog appears. A suggested name of "a/b.vcf" is offered as "b.vcf".
Result<DialogRequest> dialog_request(const CommandArgs& args, std::string_view command) {
  DialogRequest request;
  request.title = args.string("title").value_or("");
  // Only a file name is offered: anything that would pick a folder is cut away.
  request.suggested_name = std::filesystem::path(args.string("name").value_or("")).filename().string();
  if (const auto* filters = args.value("filters")) {
    if (!filters->IsArray()) return Error{bad_argument(command, "filters", "a list")};
    for (const auto& f : filters->GetArray()) {
      if (!f.IsObject() || !f.HasMember("name") || !f["name"].IsString() || !f.HasMember("patterns") ||
          !f["patterns"].IsArray()) {
        return Error{bad_argument(command, "filters", "a list of {name, patterns}")};
      }
      FileFilter filter{.name = f["name"].GetString(), .patterns = {}};
      for (const auto& p : f["patterns"].GetArray()) {
        // A pattern that is not a text is skipped without an error, so a filter can end up with
        // fewer patterns than were sent, or none.
        if (p.IsString()) filter.patterns.emplace_back(p.GetString());
      }
      request.filters.push_back(std::move(filter));
    }
  }
  return request;
}

std::string chosen_json(const std::string& token, const std::filesystem::path& path) {
  rapidjson::StringBuffer out;
  rapidjson::Writer<rapidjson::StringBuffer> w(out);
  w.StartObject();
  w.Key("token");
  w.String(token.c_str());
  w.Key("name");
  // File names are bytes; the page is sent text, so a name that is not UTF-8 goes with U+FFFD.
  const auto name = to_valid_utf8(path.filename().string());
  w.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
  w.EndObject();
  return out.GetString();
}

}  // namespace

FileCommands::FileCommands(std::unique_ptr<FileDialogs> dialogs) : dialogs_(std::move(dialogs)) {}

void FileCommands::add_commands(CommandRouter& router) {
  // Builds the handler for both dialog commands. The handler outlives this function, so it holds
  // use and command by value; command is a view, which works because both callers pass string
  // literals.
  auto choose = [this](ChosenFiles::Use use, std::string_view command) {
    return [this, use, command](const InvokeRequest& request, Responder respond) {
      auto args = CommandArgs::parse(request);
      if (!args) return respond(InvokeResponse::failure(args.error()));
      auto dialog = dialog_request(*args, command);
      if (!dialog) return respond(InvokeResponse::failure(dialog.error()));
      // Runs when the user has finished with the dialog, so the responder travels inside it. A
      // cancelled dialog stores no entry in chosen_.
      auto answer = [this, use, respond = std::move(respond)](std::optional<std::filesystem::path> path) {
        if (!path) return respond(InvokeResponse::success("null"));
        // remember takes its own copy of the path, which leaves *path intact for chosen_json
        // whichever argument is evaluated first.
        respond(InvokeResponse::success(chosen_json(chosen_.remember(*path, use), *path)));
      };
      if (use == ChosenFiles::Use::Read)
        dialogs_->choose_open(*dialog, std::move(answer));
      else
        dialogs_->choose_save(*dialog, std::move(answer));
    };
  };
  router.add("plugin:files|open", choose(ChosenFiles::Use::Read, "files open"));
  router.add("plugin:files|save", choose(ChosenFiles::Use::Write, "files save"));

  router.add("plugin:files|read", [this](const InvokeRequest& request, Responder respond) {
    auto args = CommandArgs::parse(request);
    if (!args) return respond(InvokeResponse::failure(args.error()));
    // The token is spent here, before the job is queued: a second read with it fails even while
    // the first is waiting, and after a failed read the user has to choose the file again.
    auto path = chosen_.take(args->string("token").value_or(""), ChosenFiles::Use::Read);
    if (!path) return respond(InvokeResponse::failure("files read: no file was chosen for this token"));
    // The job captures the path itself and needs neither the token nor chosen_ any more.
    worker_.post([path = *path, respond = std::move(respond)] {
      auto bytes = read_whole_file(path);
      respond(bytes ? InvokeResponse::bytes(std::move(*bytes)) : InvokeResponse::failure(bytes.error()));
    });
  });
  router.add("plugin:files|write", [this](const InvokeRequest& request, Responder respond) {
    auto args = CommandArgs::parse(request);
    if (!args) return respond(InvokeResponse::failure(args.error()));
    auto text = args->string("text");
    if (!text) return respond(InvokeResponse::failure(bad_argument("files write", "text", "a text")));
    // Taken only after the text has been checked, so a call with a bad text argument leaves the
    // token usable.
    auto path = chosen_.take(args->string("token").value_or(""), ChosenFiles::Use::Write);
    if (!path) return respond(InvokeResponse::failure("files write: no file was chosen for this token"));
    worker_.post([path = *path, text = std::move(*text), respond = std::move(respond)] {
      // Uses the same worker as the reads, so a long read delays a write queued behind it.
      auto done = replace_file(path, text);
      respond(done ? InvokeResponse::success("null") : InvokeResponse::failure(done.error()));
    });
  });
}

}  // namespace kithra
