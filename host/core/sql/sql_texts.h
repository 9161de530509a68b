#pragma once
// The texts the interface sees when a SQL command fails. The first six are matched on by callers,
// so they stay exactly as they are.
#include <string>
#include <string_view>

#include "../result.h"

namespace kithra::sql {

inline constexpr std::string_view kInvalidUrl = "invalid connection url: {}";
inline constexpr std::string_view kNotLoaded = "database {} not loaded";
inline constexpr std::string_view kDatabaseError = "error returned from database: {}";
inline constexpr std::string_view kPoolTimedOut = "pool timed out while waiting for an open connection";
inline constexpr std::string_view kPoolClosed = "attempted to acquire a connection on a closed pool";
inline constexpr std::string_view kInvalidArgs = "invalid args `{}` for command `{}`: {}";

// Faults that have no text of their own elsewhere.
inline constexpr std::string_view kNamedPlaceholder = "named placeholder {} is not supported: use ?, ?NNN or $NNN";
inline constexpr std::string_view kTextNotUtf8 = "column {} holds text that is not valid UTF-8";
inline constexpr std::string_view kFolderNotCreatable = "cannot create the data folder {}: {}";
inline constexpr std::string_view kPathNotText = "the database path for {} is not valid text";
inline constexpr std::string_view kNotStarted = "the SQL bridge is not running";
inline constexpr std::string_view kTransactionLeftOpen =
    "a transaction must end in the call that begins it; it was rolled back";

inline Error database_error(std::string_view message) { return Error{format_text(kDatabaseError, {message})}; }

}  // namespace kithra::sql
