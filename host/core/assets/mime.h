#pragma once
#include <string_view>

namespace kithra {

// The type of a served file: a recognised signature in its first bytes wins (except for .svg,
// whose XML text could pass for markup), then the extension of the requested path.
std::string_view mime_type(std::string_view path, std::string_view bytes);
// The signature alone; an empty view when no known signature matches.
std::string_view sniff_mime(std::string_view bytes);
std::string_view mime_from_extension(std::string_view path);

}  // namespace kithra
