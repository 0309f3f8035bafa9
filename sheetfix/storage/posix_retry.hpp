// The one retry of a POSIX call that a signal interrupted, for the file
// primitives (file_system_posix.cpp) and the existence test
// (existence_posix.cpp).
#pragma once

#include <cerrno>

namespace sheetfix {

// Calls `call` again for as long as it fails (-1) with EINTR; returns what
// it returned last, errno as it left it.
template <class Call>
auto retryInterrupted(Call call) -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace sheetfix
