#pragma once
#include <string>
#include <vector>

namespace kithra {

// The user's preferred languages as BCP 47 tags, from locale names in order of preference
// ("zh_CN.UTF-8" → "zh-CN"); "C" and "POSIX" name no language and are left out.
std::vector<std::string> bcp47_languages(const std::vector<std::string>& locale_names);

}  // namespace kithra
