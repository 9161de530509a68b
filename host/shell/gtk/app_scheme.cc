/*
 * Answers requests for the app's own scheme: the handler looks the address up in the asset table
 * and sends the asset back with its MIME type, the allowed origin and a content policy. The table
 * is held by reference and must outlive the web context; the policy text belongs to the
 * registration and is freed with it.
 */
#include "app_scheme.h"

#include "../../core/assets/asset_request.h"
#include "../../core/assets/content_policy.h"
#include "../../core/config.h"
#include "../../core/text.h"
#include "scheme_response.h"

namespace kithra::gtk {

namespace {

struct AppScheme {
  const AssetTable& assets;
  std::string content_policy;
};

}  // namespace

void register_app_scheme(WebKitWebContext* context, const AssetTable& assets, std::string content_policy) {
  const std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer data) {
        const auto& app = *static_cast<const AppScheme*>(data);
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        auto asset = serve_asset(app.assets, uri);
        // Copied for each request: the copy is handed on below and then moved into the headers, so
        // the registered policy stays whole for later requests.
        std::string policy = app.content_policy;
        if (ends_with(asset.key, ".html")) admit_chosen_server(uri, asset.body, policy);
        finish_scheme_request(request, asset.status,
                              {{"Content-Type", asset.mime},
                               {"Access-Control-Allow-Origin", std::string(kAppOrigin)},
                               {"Content-Security-Policy", std::move(policy)}},
                              std::move(asset.body));
      },
      new AppScheme{assets, std::move(content_policy)}, [](gpointer data) { delete static_cast<AppScheme*>(data); });
  // Secure, so that the interface gets WebCrypto; CORS-enabled, so that it may call the IPC scheme.
  mark_scheme_secure(context, scheme.c_str());
}

}  // namespace kithra::gtk
