#pragma once
// Whole-file reads and writes for the files the user chose.
#include <cstddef>
#include <filesystem>
#include <string>

#include "../result.h"

namespace kithra {

// Larger files are refused rather than read into memory.
inline constexpr std::size_t kMaxChosenFileBytes = 256u << 20;

Result<std::string> read_whole_file(const std::filesystem::path& path, std::size_t limit = kMaxChosenFileBytes);
// Writes a part file of its own beside the target (an unforeseeable name, created afresh and
// private, never through a link), flushes it to the disk and renames it over the target, so that a
// failed write or a power cut leaves the old file whole. A symbolic link is written through, a
// replaced file keeps its permissions and a new one gets the usual mode less the umask.
Result<void> replace_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace kithra
