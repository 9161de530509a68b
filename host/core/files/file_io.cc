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

Result<void> replace_file(const std::filesystem::path& path, const std::string& bytes) {
  auto temp = path;
  temp += ".kithra-part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return Error{"cannot write " + path.filename().string() + ": " + std::strerror(errno)};
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return Error{"cannot write " + path.filename().string()};
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return Error{"cannot write " + path.filename().string() + ": " + ec.message()};
  }
  return {};
}

}  // namespace kithra
