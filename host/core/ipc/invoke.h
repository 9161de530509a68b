#pragma once
// One command call from a page, independent of the transport that carried it.
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace kithra {

struct InvokeRequest {
  std::string command;        // "plugin:sql|load"
  std::string window_label;   // "main"
  std::string webview_label;  // "main"
  std::string origin;         // where the calling page really came from
  std::string payload;        // JSON text, or raw bytes when `binary`
  bool binary = false;
  // The transport can carry query rows as tables (one list of column names, then a list of
  // values per row) and turn them back into objects for the page: fewer bytes for large results.
  bool rows_as_tables = false;
};

struct InvokeResponse {
  bool ok = true;
  bool binary = false;          // body is raw bytes rather than JSON text
  std::string body;             // the answer or the error value, as JSON text unless binary
  bool rows_as_tables = false;  // body holds query rows as tables (see InvokeRequest)

  static InvokeResponse success(std::string json) { return {true, false, std::move(json)}; }
  static InvokeResponse bytes(std::string raw) { return {true, true, std::move(raw)}; }
  // An error whose value is a JSON string holding `text`.
  static InvokeResponse failure(std::string_view text);
};

// Called exactly once, from any thread.
using Responder = std::function<void(InvokeResponse)>;

}  // namespace kithra
