#pragma once
#include <webkit2/webkit2.h>

#include "../../core/assets/asset_table.h"

namespace kithra::gtk {

// Serves kithra://localhost/… from the compiled-in asset table.
void register_app_scheme(WebKitWebContext* context, const AssetTable& assets);

}  // namespace kithra::gtk
