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
// Writes beside the target first and renames over it, so a failed write leaves the old file whole.
// A symbolic link is written through, and a replaced file keeps its permissions.
Result<void> replace_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace kithra
