#include "core/files/file_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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
};

// A file the user keeps private stays private when an export replaces it.
TEST_F(FileIo, ReplacingAFileKeepsItsPermissions) {
  for (auto mode : {fs::perms::owner_read | fs::perms::owner_write,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read}) {
    const auto file = dir / "people.vcf";
    std::ofstream(file) << "old";
    fs::permissions(file, mode);
    ASSERT_TRUE(replace_file(file, "new").ok());
    EXPECT_EQ(content(file), "new");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, mode);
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
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), {}), 2) << "no part file left behind";
}

}  // namespace
}  // namespace kithra
