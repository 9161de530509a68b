#pragma once
#include <webkit2/webkit2.h>

#include <string>

#include "../../core/assets/asset_table.h"

namespace kithra::gtk {

// Serves kithra://localhost/… from the compiled-in asset table, under the app's content policy.
void register_app_scheme(WebKitWebContext* context, const AssetTable& assets, std::string content_policy);

}  // namespace kithra::gtk
