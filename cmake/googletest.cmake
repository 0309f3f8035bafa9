# GoogleTest for the unit tests: the installed package for a native build.
# A cross-build, or a build on another C++ library than the one the package
# was built with (libc++), cannot link it, so there Debian's source package
# (googletest, in /usr/src/googletest) is built with the project's compiler;
# it defines the same GTest::gtest and GTest::gtest_main.
option(SPT_GOOGLETEST_FROM_SOURCE "Build GoogleTest from its source tree" OFF)
if(CMAKE_CROSSCOMPILING OR SPT_GOOGLETEST_FROM_SOURCE)
  set(SPT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree for cross-builds")
  if(NOT EXISTS ${SPT_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest source in ${SPT_GOOGLETEST_SOURCE} (Debian package googletest)")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${SPT_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  if(CMAKE_CROSSCOMPILING)
    # Listing the tests runs each test program; under an emulator that is
    # slow, so it waits until the tests run instead of slowing every build.
    set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
  endif()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)
