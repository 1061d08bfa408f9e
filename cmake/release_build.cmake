# KELB2_RELEASE: the launcher as it ships (scripts/release.sh). Two builds of
# one commit, in any two folders, give the same bytes: the build folders'
# paths are mapped away, archives carry no dates, and the link time written
# into the executable is the last commit's date, not the clock's.
option(KELB2_RELEASE "Build the launcher as it ships: reproducible, stripped, without the test hooks" OFF)
if(NOT KELB2_RELEASE)
  return()
endif()

# Test builds honour KELB2_TEST_* variables (a curl.exe to run instead of the
# system's, a file to write the start-up trace to): never in a release.
if(KELB2_BUILD_TESTS)
  message(FATAL_ERROR "KELB2_RELEASE needs -DKELB2_BUILD_TESTS=OFF: test builds read KELB2_TEST_* variables")
endif()

set(KELB2_SOURCE_DATE_EPOCH "" CACHE STRING "The executable's link time, in seconds since 1970 (default: the last commit's date)")
if(KELB2_SOURCE_DATE_EPOCH STREQUAL "")
  execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE git_result ERROR_QUIET)
  if(NOT git_result EQUAL 0)
    message(FATAL_ERROR "KELB2_RELEASE: no commit date to stamp the link with; give -DKELB2_SOURCE_DATE_EPOCH=...")
  endif()
  set(KELB2_SOURCE_DATE_EPOCH ${commit_time} CACHE STRING "" FORCE)
endif()
# Zero would do for reproducibility, but an executable dated 1970 is itself
# a mark antivirus heuristics hold against it.
if(NOT KELB2_SOURCE_DATE_EPOCH MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "KELB2_SOURCE_DATE_EPOCH must be a date in seconds, not '${KELB2_SOURCE_DATE_EPOCH}'")
endif()
message(STATUS "Release build, link time ${KELB2_SOURCE_DATE_EPOCH}")

# GNU ld takes a PE file's time stamp from SOURCE_DATE_EPOCH when it is set.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${KELB2_SOURCE_DATE_EPOCH}")

# Paths in __FILE__ and in any debug information become relative. The last
# map that matches wins: the build folder may sit inside the sources, and
# the third-party sources anywhere.
set(prefix_maps -ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
if(KELB2_DEPS_DIR)
  list(APPEND prefix_maps -ffile-prefix-map=${KELB2_DEPS_DIR}/=deps/)
endif()
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${prefix_maps}>")

# Symbols would only name our functions and sources to whoever reads the file.
add_link_options(-s)

# Archives without dates, owners or modes (Debian's binutils default to it;
# a release does not rely on that).
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "<CMAKE_RANLIB> -D <TARGET>")
endforeach()
