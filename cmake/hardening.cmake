# The hardening Debian expects of packaged binaries: stack protector,
# stack clash and control-flow protection, fortified libc calls where the
# build optimises, position-independent executables, and relocations made
# read-only before main(). For every build but the sanitizer and fuzz ones,
# whose instrumentation does its own checking; ELF targets only.
option(SPT_HARDEN "Build with the hardening flags of a Debian package" ON)
# Whether the fortified libc calls are in (a generator expression).
set(SPT_FORTIFIED 0)

if(SPT_HARDEN AND NOT SPT_SANITIZE AND NOT SPT_BUILD_FUZZ
   AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_compile_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection)
  # The fortified calls need optimisation: the optimised build types, or
  # any but Debug when the flags themselves optimise (a distribution's empty
  # or None type). A compiler that defines the macro itself would warn about
  # the redefinition.
  if(CMAKE_CXX_FLAGS MATCHES "(^| )-O([1-3gsz]|fast)?( |$)")
    set(SPT_FORTIFIED "$<NOT:$<CONFIG:Debug>>")
  else()
    set(SPT_FORTIFIED "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  endif()
  add_compile_options("$<${SPT_FORTIFIED}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro,-z,now)

  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
