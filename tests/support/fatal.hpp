// The fatal error a call ends with, for tests of the console layer and of
// both programs.
#pragma once

#include <functional>

#include "console/core/errors.hpp"

namespace test_support {

// The error number a call ends with, or -1 when it returns normally.
inline int fatalNumber(const std::function<void()>& call) {
  try {
    call();
  } catch (const console::FatalError& error) {
    return error.number();
  }
  return -1;
}

}  // namespace test_support
