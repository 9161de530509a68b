#pragma once
// Which commands a page may send. The table is fixed at build time: every key is granted to the
// host's own pages in the `main` window, and nothing else is ever allowed.
#include <span>
#include <string>
#include <string_view>

#include "invoke.h"

namespace kithra {

struct CommandGrant {
  bool local = true;                           // only pages served from the host's own origin
  std::span<const std::string_view> windows;   // glob patterns for the sending window's label
  std::span<const std::string_view> webviews;  // glob patterns for the sending web view's label
};

struct AllowedCommand {
  std::string_view key;  // "plugin:" + group + "|" + command
  std::span<const CommandGrant> grants;
};

// A read-only table, sorted by key.
class AllowedCommandTable {
 public:
  constexpr explicit AllowedCommandTable(std::span<const AllowedCommand> entries) : entries_(entries) {}
  const AllowedCommand* find(std::string_view key) const;
  std::span<const AllowedCommand> entries() const { return entries_; }

 private:
  std::span<const AllowedCommand> entries_;
};

// The host's table: the shell's built-in commands, the SQL bridge, the window state, the
// protected credential store and the files the user picks in a file dialog, each granted to local
// pages in the window `main`.
const AllowedCommandTable& allowed_commands();

// Moves large answers to the page in pieces; exempt from the check like every shell's own plumbing.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__kithra_channel__|fetch";

// "*" matches any run of characters, "?" any one character.
bool glob_match(std::string_view pattern, std::string_view text);

// True when the command may reach its handler. `local_origin` is the origin the host serves its
// own pages from; `request.origin` is where the calling page really came from.
bool command_allowed(const AllowedCommandTable& table, const InvokeRequest& request, std::string_view local_origin);

}  // namespace kithra
