# cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DHEADER=dir/name.h -DFUNCTION=Name -P embed_text.cmake
#
# Writes a C++ source defining `std::string_view FUNCTION()` (declared in
# HEADER) that returns the bytes of INPUT, a UTF-8 byte-order mark left out:
# a text shown by the launcher and shipped beside it comes from one file.
cmake_minimum_required(VERSION 3.25)

foreach(var INPUT OUTPUT HEADER FUNCTION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_text.cmake: -D${var}=... is missing")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "^efbbbf" "" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 row)  # CMake's expressions have no {n}
string(REGEX REPLACE "(${row})" "\\1\n" bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)

file(WRITE "${OUTPUT}.new" "// Generated at build time from ${name} by cmake/embed_text.cmake.
#include \"${HEADER}\"

namespace {

const unsigned char kText[] = {
${bytes}0};

}  // namespace

std::string_view ${FUNCTION}() { return std::string_view(reinterpret_cast<const char*>(kText), sizeof kText - 1); }
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
