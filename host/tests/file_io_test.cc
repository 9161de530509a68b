#include "core/files/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace kithra {
namespace {

namespace fs = std::filesystem;

struct FileIo : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("kithra-file-io-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  static std::string content(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  std::vector<std::string> names(const fs::path& folder) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// A file the user keeps private stays private when an export replaces it.
TEST_F(FileIo, ReplacingAFileKeepsItsPermissions) {
  for (auto mode : {fs::perms::owner_read | fs::perms::owner_write,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read}) {
    const auto file = dir / "people.vcf";
    fs::remove(file);
    std::ofstream(file) << "old";
    fs::permissions(file, mode);
    ASSERT_TRUE(replace_file(file, "new").ok());
    EXPECT_EQ(content(file), "new");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, mode);
  }
}

// A new file gets what any program's new file gets: read and write for all, less the umask.
TEST_F(FileIo, ANewFileGetsTheUsualModeLessTheUmask) {
  struct Case {
    mode_t umask;
    fs::perms mode;
  };
  const auto rw = fs::perms::owner_read | fs::perms::owner_write;
  const std::vector<Case> cases{
      {022, rw | fs::perms::group_read | fs::perms::others_read},
      {027, rw | fs::perms::group_read},
      {077, rw},
      {002, rw | fs::perms::group_read | fs::perms::group_write | fs::perms::others_read},
  };
  for (const auto& c : cases) {
    const auto file = dir / "new.vcf";
    fs::remove(file);
    const mode_t before = ::umask(c.umask);
    auto done = replace_file(file, "made");
    ::umask(before);
    ASSERT_TRUE(done.ok()) << done.error();
    EXPECT_EQ(content(file), "made");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, c.mode) << std::oct << c.umask;
  }
}

// Saving to a link replaces what it points to and leaves the link a link; a link that points
// nowhere yet gets its file made.
TEST_F(FileIo, ReplacingALinkWritesTheFileItPointsTo) {
  fs::create_directories(dir / "real");
  const auto real = dir / "real" / "people.vcf";
  std::ofstream(real) << "old";
  fs::create_symlink(real, dir / "link.vcf");
  fs::create_symlink(dir / "real" / "later.vcf", dir / "dangling.vcf");

  ASSERT_TRUE(replace_file(dir / "link.vcf", "new").ok());
  ASSERT_TRUE(replace_file(dir / "dangling.vcf", "made").ok());

  for (const char* link : {"link.vcf", "dangling.vcf"}) EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
  EXPECT_EQ(content(real), "new");
  EXPECT_EQ(content(dir / "real" / "later.vcf"), "made");
  EXPECT_EQ(names(dir / "real"), (std::vector<std::string>{"later.vcf", "people.vcf"})) << "no part file left behind";
}

// Someone who can write to the target's folder plants something where a save would write its
// part file, hoping that the save writes through it, or hands them the part file. The save must
// touch nothing of theirs: no file outside is written, the planted entry stays as it was, and the
// target ends as an ordinary file with the new contents.
TEST_F(FileIo, APlantedPartFileIsNeverWrittenThrough) {
  struct Case {
    std::string what;
    std::function<void(const fs::path& planted, const fs::path& victim)> plant;
  };
  const std::vector<Case> cases{
      {"a link to another file", [](const auto& planted, const auto& victim) { fs::create_symlink(victim, planted); }},
      {"a link to where a file would be made",
       [](const auto& planted, const auto& victim) { fs::create_symlink(victim.string() + ".made", planted); }},
      {"a hard link to another file",
       [](const auto& planted, const auto& victim) { fs::create_hard_link(victim, planted); }},
      {"a file the planter keeps open", [](const auto& planted, const auto&) { write(planted, "the planter's"); }},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir / "elsewhere");
    const auto target = dir / "people.vcf";
    const auto victim = dir / "elsewhere" / "victim.txt";
    write(target, "old");
    write(victim, "victim");
    c.plant(dir / "people.vcf.kithra-part", victim);
    const auto planted_before = names(dir);

    auto done = replace_file(target, "new");
    ASSERT_TRUE(done.ok()) << c.what << ": " << done.error();

    EXPECT_EQ(content(target), "new") << c.what;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << c.what;
    EXPECT_EQ(content(victim), "victim") << c.what;
    EXPECT_FALSE(fs::exists(victim.string() + ".made")) << c.what;
    EXPECT_EQ(names(dir), planted_before) << c.what << ": the planted entries stay, nothing else is left";
    if (c.what == "a file the planter keeps open") {
      EXPECT_EQ(content(dir / "people.vcf.kithra-part"), "the planter's");
    }
  }
}

// A save that cannot be done says why and leaves what was there whole, with no part file behind.
TEST_F(FileIo, AFailedSaveLeavesTheOldFileAndNoPartFile) {
  struct Case {
    std::string what;
    fs::path target;
    std::string error;
  };
  fs::create_directories(dir / "folder.vcf" / "inside");
  write(dir / "keep.txt", "kept");
  const std::vector<Case> cases{
      {"a folder in the way", dir / "folder.vcf", "cannot write folder.vcf: Is a directory"},
      {"no such folder", dir / "missing" / "people.vcf", "cannot write people.vcf: No such file or directory"},
  };
  for (const auto& c : cases) {
    auto done = replace_file(c.target, "new");
    ASSERT_FALSE(done.ok()) << c.what;
    EXPECT_EQ(done.error(), c.error) << c.what;
  }
  EXPECT_EQ(names(dir), (std::vector<std::string>{"folder.vcf", "keep.txt"}));
  EXPECT_EQ(names(dir / "folder.vcf"), (std::vector<std::string>{"inside"}));
}

// Large contents are written whole (the write is taken in as many pieces as the system wants).
TEST_F(FileIo, LargeContentsAreWrittenWhole) {
  std::string big(24u << 20, '\0');
  for (size_t i = 0; i < big.size(); i++) big[i] = static_cast<char>('a' + i % 26);
  const auto file = dir / "backup.json";
  ASSERT_TRUE(replace_file(file, big).ok());
  EXPECT_EQ(content(file), big);
}

}  // namespace
}  // namespace kithra
