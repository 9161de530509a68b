/*
 * Turns locale names into language tags, keeping their order: "en_US.UTF-8" and "en_US" both give
 * "en-US", which is listed once, at its first place.
 */
#include "languages.h"

#include <algorithm>

namespace kithra {

std::vector<std::string> bcp47_languages(const std::vector<std::string>& locale_names) {
  std::vector<std::string> tags;
  for (const auto& name : locale_names) {
    std::string tag = name.substr(0, name.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX") continue;
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
  }
  return tags;
}

}  // namespace kithra
