#include "file_io.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace kithra {

Result<std::string> read_whole_file(const std::filesystem::path& path, std::size_t limit) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return Error{"cannot read " + path.filename().string() + ": " + ec.message()};
  if (size > limit) return Error{path.filename().string() + " is too large to open"};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot read " + path.filename().string() + ": " + std::strerror(errno)};
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

namespace {

// Where a write to `path` lands: a symbolic link is followed to the file it names (which need not
// exist yet), so that saving to a link updates that file and the link stays.
Result<std::filesystem::path> write_target(const std::filesystem::path& path) {
  auto target = path;
  for (int hops = 0;; hops++) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(target, ec)) return target;
    if (hops == 40) return Error{"cannot write " + path.filename().string() + ": too many levels of symbolic links"};
    auto next = std::filesystem::read_symlink(target, ec);
    if (ec) return Error{"cannot write " + path.filename().string() + ": " + ec.message()};
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
}

}  // namespace

Result<void> replace_file(const std::filesystem::path& path, const std::string& bytes) {
  auto target = write_target(path);
  if (!target) return Error{target.error()};
  // The replacement gets the permissions of the file it replaces: a file kept private stays so.
  std::error_code absent;
  const auto old = std::filesystem::status(*target, absent);
  auto temp = *target;
  temp += ".kithra-part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return Error{"cannot write " + path.filename().string() + ": " + std::strerror(errno)};
    std::error_code ignored;
    if (std::filesystem::is_regular_file(old)) std::filesystem::permissions(temp, old.permissions(), ignored);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      std::filesystem::remove(temp, ignored);
      return Error{"cannot write " + path.filename().string()};
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, *target, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return Error{"cannot write " + path.filename().string() + ": " + ec.message()};
  }
  return {};
}

}  // namespace kithra
