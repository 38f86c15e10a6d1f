#pragma once

#include <functional>

namespace selvin {

// Called as a long run goes on: done of total, so a window can show progress and keep painting.
using ProgressFn = std::function<void(int done, int total)>;

} // namespace selvin
