#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "core/files/file_commands.h"

namespace kithra {
namespace {

namespace fs = std::filesystem;

// Stands in for the person at the dialog: answers every dialog with `pick`, and notes what the
// dialog was asked to show.
class PickingDialogs final : public FileDialogs {
 public:
  // Empty means that the person cancelled.
  std::optional<fs::path> pick;
  DialogRequest last;
  void choose_open(const DialogRequest& r, DialogAnswer answer) override {
    last = r;
    answer(pick);
  }
  void choose_save(const DialogRequest& r, DialogAnswer answer) override {
    last = r;
    answer(pick);
  }
};

struct Files : ::testing::Test {
  // The process id keeps test processes that run at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("kithra-files-" + std::to_string(::getpid()));
  // Not owned: it points into the object handed to the commands, and is valid only as long as they
  // keep it.
  PickingDialogs* dialogs = nullptr;
  std::unique_ptr<FileCommands> commands;
  CommandRouter router{"kithra://localhost"};

  void SetUp() override {
    fs::create_directories(dir);
    auto d = std::make_unique<PickingDialogs>();
    dialogs = d.get();
    commands = std::make_unique<FileCommands>(std::move(d));
    commands->add_commands(router);
  }
  void TearDown() override { fs::remove_all(dir); }

  InvokeResponse call(const std::string& command, std::string payload) {
    std::promise<InvokeResponse> answered;
    auto future = answered.get_future();
    router.dispatch({.command = command,
                     .window_label = "main",
                     .webview_label = "main",
                     .origin = "kithra://localhost",
                     .payload = std::move(payload)},
                    [&](InvokeResponse r) { answered.set_value(std::move(r)); });
    return future.get();
  }
  // The searched text is 9 characters long, so the token starts 9 after the match; 32 characters
  // are taken. Without a token the result is empty.
  std::string token_of(const InvokeResponse& r) {
    auto at = r.body.find("\"token\":\"");
    return at == std::string::npos ? "" : r.body.substr(at + 9, 32);
  }
};

TEST_F(Files, OpenGivesATokenForOneReadOfTheChosenFileOnly) {
  const auto file = dir / "people.vcf";
  std::ofstream(file) << "BEGIN:VCARD";
  dialogs->pick = file;
  auto chosen = call("plugin:files|open", R"({"title":"Import","filters":[{"name":"vCard","patterns":["*.vcf"]}]})");
  ASSERT_TRUE(chosen.ok);
  EXPECT_NE(chosen.body.find(R"("name":"people.vcf")"), std::string::npos) << chosen.body;
  EXPECT_EQ(chosen.body.find(dir.string()), std::string::npos) << "the page is never told the folder";
  ASSERT_EQ(dialogs->last.filters.size(), 1u);
  EXPECT_EQ(dialogs->last.filters[0].patterns, std::vector<std::string>{"*.vcf"});

  const auto token = token_of(chosen);
  auto read = call("plugin:files|read", R"({"token":")" + token + "\"}");
  ASSERT_TRUE(read.ok);
  EXPECT_TRUE(read.binary);
  EXPECT_EQ(read.body, "BEGIN:VCARD");

  struct Case {
    std::string command, payload;
  };
  // The first read used the token up, so neither a second read nor a write may accept it. An
  // invented token fails too, and so does naming the path directly, even for the file that was
  // picked.
  for (const auto& c : std::vector<Case>{
           {"plugin:files|read", R"({"token":")" + token + "\"}"},  // spent
           {"plugin:files|write", R"({"token":")" + token + R"(","text":"x"})"},
           {"plugin:files|read", R"({"token":"0123"})"},
           {"plugin:files|read", R"({"path":")" + file.string() + "\"}"},
       }) {
    auto r = call(c.command, c.payload);
    EXPECT_FALSE(r.ok) << c.command << " " << c.payload;
  }
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "BEGIN:VCARD") << "nothing was written";
}

TEST_F(Files, SaveGivesATokenForOneWriteThatReplacesTheFile) {
  const auto file = dir / "out.csv";
  // Longer than the text written later, so a write that did not cut the file would leave a visible
  // tail.
  std::ofstream(file) << "old content that is longer";
  dialogs->pick = file;
  auto chosen = call("plugin:files|save", R"({"title":"Export","name":"../../etc/kithra.csv"})");
  ASSERT_TRUE(chosen.ok);
  EXPECT_EQ(dialogs->last.suggested_name, "kithra.csv") << "only a file name is offered";
  const auto token = token_of(chosen);
  EXPECT_FALSE(call("plugin:files|read", R"({"token":")" + token + "\"}").ok) << "a save token cannot read";

  // A fresh token, so the write below does not depend on what the refused read did to the first
  // one.
  auto chosen2 = call("plugin:files|save", R"({"title":"Export"})");
  const auto token2 = token_of(chosen2);
  // Inside the raw string \r\n is a JSON escape, so the file must end up with a real carriage
  // return and line feed.
  ASSERT_TRUE(call("plugin:files|write", R"({"token":")" + token2 + R"(","text":"Name\r\nÅsa"})").ok);
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Name\r\nÅsa");
  EXPECT_FALSE(fs::exists(dir / "out.csv.kithra-part"));
  EXPECT_FALSE(call("plugin:files|write", R"({"token":")" + token2 + R"(","text":"again"})").ok);
}

TEST_F(Files, AFileNameThatIsNotUtf8ReachesThePageAsText) {
  const auto file = dir / "caf\xE9.vcf";  // Latin-1, as older systems name files
  std::ofstream(file) << "BEGIN:VCARD";
  dialogs->pick = file;
  auto chosen = call("plugin:files|open", "{}");
  ASSERT_TRUE(chosen.ok);
  // A lone E9 byte is not valid UTF-8 and JSON text has to be, so it is shown as EF BF BD, the
  // replacement character U+FFFD.
  EXPECT_NE(chosen.body.find("\"name\":\"caf\xEF\xBF\xBD.vcf\""), std::string::npos) << chosen.body;
  // The name shown to the page matches no file on disk, so the read works only if the token stands
  // for the path with its original bytes.
  auto read = call("plugin:files|read", R"({"token":")" + token_of(chosen) + "\"}");
  EXPECT_TRUE(read.ok) << "the token still reads the file itself";
}

TEST_F(Files, ACancelledDialogAnswersNull) {
  // Cancelling counts as a successful answer without a file, not as an error.
  dialogs->pick.reset();
  for (const char* command : {"plugin:files|open", "plugin:files|save"}) {
    auto r = call(command, "{}");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.body, "null");
  }
}

}  // namespace
}  // namespace kithra
