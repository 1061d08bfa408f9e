# LICENCES-TIERS.txt: the licence texts of the third-party code linked into
# Kelb2Recomp.exe, collected at build time from the installed packages'
# copyright files and Dear ImGui's Debian source package
# (cmake/third_party_notices.cmake). It ships beside the launcher, and
# kelb2_notices compiles the same bytes in for "À propos". app/ checks the
# launcher's link map against it (cmake/check_notices.cmake).
set(KELB2_NOTICE_PACKAGES
    "mingw-w64-x86-64-dev;gcc-mingw-w64-x86-64-posix;g++-mingw-w64-x86-64-posix;fonts-liberation" CACHE STRING
    "Debian packages whose code the link takes into the launcher, or whose font its pictures are drawn with: their \
copyright files go into LICENCES-TIERS.txt")
set(KELB2_NOTICES ${PROJECT_BINARY_DIR}/LICENCES-TIERS.txt)

string(REPLACE ";" "," notice_packages "${KELB2_NOTICE_PACKAGES}")
set(notice_inputs ${PROJECT_SOURCE_DIR}/cmake/third_party_notices.cmake)
foreach(package IN LISTS KELB2_NOTICE_PACKAGES)
  if(EXISTS /usr/share/doc/${package}/copyright)
    list(APPEND notice_inputs /usr/share/doc/${package}/copyright)
  endif()
endforeach()
file(GLOB imgui_licences ${KELB2_IMGUI_DIR}/LICENSE.txt ${KELB2_IMGUI_DIR}/debian/copyright
     ${KELB2_IMGUI_DIR}/../apt/download/imgui_*.debian.tar.*)
list(APPEND notice_inputs ${imgui_licences})

add_custom_command(OUTPUT ${KELB2_NOTICES}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${KELB2_NOTICES} -DVERSION=${PROJECT_VERSION} -DPROJECT_URL=${KELB2_PROJECT_URL}
          -DIMGUI_DIR=${KELB2_IMGUI_DIR} -DPACKAGES=${notice_packages} -DWORK_DIR=${PROJECT_BINARY_DIR}/notices
          -P ${PROJECT_SOURCE_DIR}/cmake/third_party_notices.cmake
  DEPENDS ${notice_inputs}
  COMMENT "Collecting the third-party notices"
  VERBATIM)

set(notices_source ${PROJECT_BINARY_DIR}/generated/notices.cpp)
add_custom_command(OUTPUT ${notices_source}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${KELB2_NOTICES} -DOUTPUT=${notices_source} -DHEADER=ui/notices.h
          -DFUNCTION=ThirdPartyNotices -P ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake
  DEPENDS ${KELB2_NOTICES} ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake
  VERBATIM)
add_library(kelb2_notices STATIC ${notices_source})
target_include_directories(kelb2_notices PRIVATE ${PROJECT_SOURCE_DIR})
