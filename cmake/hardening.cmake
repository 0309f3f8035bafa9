# The hardening Debian expects of packaged binaries: stack protector,
# stack clash and control-flow protection, fortified libc calls where the
# build optimises, position-independent executables, and relocations made
# read-only before main(). For every build but the sanitizer and fuzz ones,
# whose instrumentation does its own checking; ELF targets only.
option(SPT_HARDEN "Build with the hardening flags of a Debian package" ON)

if(SPT_HARDEN AND NOT SPT_SANITIZE AND NOT SPT_BUILD_FUZZ
   AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_compile_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection)
  # The fortified calls need optimisation; a compiler that defines the macro
  # itself would warn about the redefinition.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro,-z,now)

  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
