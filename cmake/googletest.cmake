# GoogleTest from Debian's googletest sources, built with the same compiler as
# the code under test (mingw-w64 for Windows, the host compiler natively).
set(KELB2_GOOGLETEST_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${KELB2_GOOGLETEST_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${KELB2_GOOGLETEST_DIR}: "
                      "run scripts/setup.sh (Debian package googletest)")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${KELB2_GOOGLETEST_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

# kelb2_add_test(name SOURCES a.cpp b.cpp LIBS kelb2_disc [LABELS gui])
function(kelb2_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  kelb2_warnings(${name})
  set(props "")
  if(T_LABELS)
    set(props PROPERTIES LABELS "${T_LABELS}")
  endif()
  # Discovery starts the Windows program under Wine at build time; a cold
  # prefix can take a while. Parameter values stay out of the test names: a
  # record prints as its raw bytes, pointers included, so names would change
  # from build to build.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES ${props})
endfunction()
