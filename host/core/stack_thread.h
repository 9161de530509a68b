#pragma once
#include <cstddef>
#include <functional>

#include "result.h"

namespace kithra {

// Runs `fn` on a new thread with the given stack size and waits for it.
Result<void> run_with_stack(size_t stack_bytes, const std::function<void()>& fn);

}  // namespace kithra
