#pragma once
#include <string>

namespace kithra {

// 128 random bits as hex: the secret a page must present with every command.
std::string new_invoke_key();

}  // namespace kithra
