#include "app_scheme.h"

#include "../../core/assets/asset_request.h"
#include "../../core/config.h"
#include "scheme_response.h"

namespace kithra::gtk {

void register_app_scheme(WebKitWebContext* context, const AssetTable& assets) {
  const std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer data) {
        const auto& table = *static_cast<const AssetTable*>(data);
        auto asset = serve_asset(table, webkit_uri_scheme_request_get_uri(request));
        finish_scheme_request(request, asset.status,
                              {{"Content-Type", asset.mime}, {"Access-Control-Allow-Origin", std::string(kAppOrigin)}},
                              std::move(asset.body));
      },
      const_cast<AssetTable*>(&assets), nullptr);
  // Secure, so that the interface gets WebCrypto; CORS-enabled, so that it may call the IPC scheme.
  mark_scheme_secure(context, scheme.c_str());
}

}  // namespace kithra::gtk
