#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "../ipc/invoke_key.h"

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

// A file descriptor closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, answering close's own error: a failed close may mean the data never got written.
  int close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// What a new file gets from any program: rw for everyone, less the process's umask. Read from the
// kernel's report, since asking umask() means setting it, which races other threads making files.
mode_t new_file_mode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) != 0) continue;
    char* end = nullptr;
    const unsigned long bits = std::strtoul(line.c_str() + 6, &end, 8);
    if (end != line.c_str() + 6 && bits <= 0777) return 0666 & ~static_cast<mode_t>(bits);
  }
  return 0644;
}

std::string error_text(int error) { return std::generic_category().message(error); }

// A part file of its own beside the target: a name no one can foresee, created only if nothing has
// that name yet (not even a link), readable by no one else until it becomes the target.
Result<int> create_part_file(int folder, const std::string& leaf, std::string& name) {
  for (int attempt = 0; attempt < 8; attempt++) {
    std::string candidate(1, '.');
    candidate.append(leaf, 0, 64).append(".kithra-").append(new_invoke_key()).append(".part");
    name = std::move(candidate);
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return Error{error_text(errno)};
  }
  return Error{error_text(EEXIST)};
}

// 0, or the error that stopped the write.
int write_all(int fd, const std::string& bytes) {
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, at, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Every step of a save: the part file written, flushed to the disk and given the target's mode,
// then renamed over the target, and the folder flushed so that the rename outlives a power cut.
Result<void> save_in(int folder, const std::string& leaf, const std::string& bytes) {
  // The replacement keeps the permissions of the file it replaces: a file kept private stays so.
  struct stat old {};
  mode_t mode;
  if (::fstatat(folder, leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 0777;
  } else {
    mode = new_file_mode();
  }
  std::string part;
  auto created = create_part_file(folder, leaf, part);
  if (!created) return Error{created.error()};
  Fd fd(*created);
  auto fail = [&](int error) -> Result<void> {
    ::unlinkat(folder, part.c_str(), 0);
    return Error{error_text(error)};
  };
  if (const int error = write_all(fd.get(), bytes); error != 0) return fail(error);
  if (::fchmod(fd.get(), mode) != 0 || ::fsync(fd.get()) != 0 || fd.close() != 0) return fail(errno);
  if (::renameat(folder, part.c_str(), folder, leaf.c_str()) != 0) return fail(errno);
  // A file system that cannot flush a folder (EINVAL) has nothing more to flush.
  if (::fsync(folder) != 0 && errno != EINVAL) return Error{error_text(errno)};
  return {};
}

}  // namespace

Result<void> replace_file(const std::filesystem::path& path, const std::string& bytes) {
  auto target = write_target(path);
  if (!target) return Error{target.error()};
  const auto leaf = target->filename().string();
  const auto parent = target->parent_path();
  Fd folder(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return Error{"cannot write " + path.filename().string() + ": " + error_text(errno)};
  auto saved = save_in(folder.get(), leaf, bytes);
  if (!saved) return Error{"cannot write " + path.filename().string() + ": " + saved.error()};
  return {};
}

}  // namespace kithra
