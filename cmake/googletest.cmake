# GoogleTest for the unit tests: the installed package for a native build.
# A cross-build cannot link the host's libraries, so there Debian's source
# package (googletest, in /usr/src/googletest) is built with the target's
# compiler; it defines the same GTest::gtest and GTest::gtest_main.
if(CMAKE_CROSSCOMPILING)
  set(SPT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree for cross-builds")
  if(NOT EXISTS ${SPT_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest source in ${SPT_GOOGLETEST_SOURCE} (Debian package googletest)")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${SPT_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # Listing the tests runs each test program; under an emulator that is
  # slow, so it waits until the tests run instead of slowing every build.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)
