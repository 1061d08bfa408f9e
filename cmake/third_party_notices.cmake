# cmake -DOUTPUT=FILE -DVERSION=X.Y.Z -DPROJECT_URL=URL -DIMGUI_DIR=DIR
#       -DPACKAGES=pkg,pkg,... -DWORK_DIR=DIR -P third_party_notices.cmake
#
# Writes LICENCES-TIERS.txt: the licence text of every third-party component
# linked into Kelb2Recomp.exe, taken at build time from what the machine has
# installed — Debian's copyright file of each package in PACKAGES (the
# mingw-w64 runtime, GCC's runtime libraries) and the copyright file of
# Dear ImGui's Debian source package — never copied by hand. check_notices.cmake
# then holds the link map against the "Paquets Debian" and "Bibliothèque liée"
# lines written here.
#
# UTF-8 with a byte-order mark and CRLF line ends: Notepad of Windows 10 1803
# reads neither UTF-8 without the mark nor bare LF reliably.
cmake_minimum_required(VERSION 3.25)

foreach(var OUTPUT VERSION PROJECT_URL IMGUI_DIR PACKAGES WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "third_party_notices.cmake: -D${var}=... is missing")
  endif()
endforeach()
string(REPLACE "," ";" packages "${PACKAGES}")

# What each package puts into the executable, in the player's language: the
# project it comes from, then its parts. A package missing here is listed
# by its name.
set(project_mingw-w64-x86-64-dev "mingw-w64")
set(parts_mingw-w64-x86-64-dev
    "bibliothèque d'exécution C, winpthreads, bibliothèques d'importation de Windows")
set(project_gcc-mingw-w64-x86-64-posix "GCC")
set(parts_gcc-mingw-w64-x86-64-posix "libgcc (bibliothèque d'exécution du compilateur)")
set(project_g++-mingw-w64-x86-64-posix "GCC")
set(parts_g++-mingw-w64-x86-64-posix "libstdc++ (bibliothèque standard C++)")
set(project_fonts-liberation "Liberation Sans")
set(parts_fonts-liberation "la police du titre dans les images de l'entrée Steam, dessinées à la construction")

set(rule "------------------------------------------------------------------------------")

# Dear ImGui: the copyright file of the Debian source package it was fetched
# from (it also covers the stb headers ImGui compiles in). fetch_imgui.sh
# keeps the package's files beside the unpacked source.
set(imgui_copyright "")
set(imgui_version "")
file(GLOB debian_tarballs "${IMGUI_DIR}/../apt/download/imgui_*.debian.tar.*")
if(EXISTS "${IMGUI_DIR}/debian/copyright")
  set(imgui_debian "${IMGUI_DIR}/debian")
elseif(debian_tarballs)
  list(SORT debian_tarballs)
  list(GET debian_tarballs -1 tarball)
  file(REMOVE_RECURSE "${WORK_DIR}/imgui-debian")
  file(ARCHIVE_EXTRACT INPUT "${tarball}" DESTINATION "${WORK_DIR}/imgui-debian"
       PATTERNS debian/copyright debian/changelog)
  set(imgui_debian "${WORK_DIR}/imgui-debian/debian")
endif()
if(imgui_debian AND EXISTS "${imgui_debian}/copyright")
  file(READ "${imgui_debian}/copyright" imgui_text)
  set(imgui_source "paquet source Debian imgui")
  if(EXISTS "${imgui_debian}/changelog")
    file(STRINGS "${imgui_debian}/changelog" first_entry LIMIT_COUNT 1)
    if(first_entry MATCHES "^imgui \\(([^)]+)\\)")
      set(imgui_source "${imgui_source} ${CMAKE_MATCH_1}")
    endif()
  endif()
  set(imgui_source "${imgui_source}, fichier debian/copyright")
elseif(EXISTS "${IMGUI_DIR}/LICENSE.txt")
  file(READ "${IMGUI_DIR}/LICENSE.txt" imgui_text)
  set(imgui_source "source de Dear ImGui, fichier LICENSE.txt")
else()
  message(FATAL_ERROR "No licence of Dear ImGui in ${IMGUI_DIR} (scripts/fetch_imgui.sh)")
endif()
get_filename_component(imgui_folder "${IMGUI_DIR}" NAME)
string(REGEX REPLACE "^imgui-" "" imgui_release "${imgui_folder}")

# The packages, grouped by copyright file: GCC's packages share one.
set(groups "")
foreach(package IN LISTS packages)
  execute_process(COMMAND dpkg-query -W "-f=\${Package} (\${Version})" ${package}
                  OUTPUT_VARIABLE named RESULT_VARIABLE status ERROR_QUIET)
  set(copyright "/usr/share/doc/${package}/copyright")
  if(NOT status EQUAL 0 OR NOT EXISTS "${copyright}")
    message(FATAL_ERROR "Package ${package} is not installed (or has no ${copyright}): scripts/setup.sh")
  endif()
  file(REAL_PATH "${copyright}" real)
  string(MD5 key "${real}")
  if(NOT key IN_LIST groups)
    list(APPEND groups ${key})
    set(file_${key} "${real}")
    set(names_${key} "")
    set(parts_${key} "")
    set(project_${key} "${project_${package}}")
  endif()
  list(APPEND names_${key} "${named}")
  if(DEFINED parts_${package})
    list(APPEND parts_${key} "${parts_${package}}")
  endif()
endforeach()

set(text "Kelb2Recomp.exe ${VERSION} — licences des composants tiers\n")
string(APPEND text "==============================================================================\n\n")
string(APPEND text "Kelb2Recomp.exe, le lanceur du projet de fans Kelb 2 Vorovi (${PROJECT_URL}),\n")
string(APPEND text "contient, liés à sa construction, les composants tiers ci-dessous. Pour chacun,\n")
string(APPEND text "le texte qui suit est le fichier de copyright du paquet Debian qui l'a fourni,\n")
string(APPEND text "tel qu'il était installé sur la machine qui a construit ce lanceur.\n\n")

set(index 1)
string(APPEND text "${index}. Dear ImGui ${imgui_release} : interface du lanceur\n")
set(sections "${rule}\n${index}. Dear ImGui ${imgui_release} : interface du lanceur\n")
string(APPEND sections "Bibliothèque liée : libimgui.a\n")
string(APPEND sections "Texte : ${imgui_source}\n${rule}\n\n${imgui_text}\n")
foreach(key IN LISTS groups)
  math(EXPR index "${index} + 1")
  list(JOIN names_${key} ", " names)
  list(JOIN parts_${key} ", " parts)
  if(project_${key} STREQUAL "" OR parts STREQUAL "")
    set(what "${names}")
  else()
    set(what "${project_${key}} : ${parts}")
  endif()
  file(READ "${file_${key}}" body)
  string(APPEND text "${index}. ${what}\n")
  string(APPEND sections "${rule}\n${index}. ${what}\n")
  string(APPEND sections "Paquets Debian : ${names}\n")
  string(APPEND sections "Texte : ${file_${key}}\n${rule}\n\n${body}\n")
endforeach()
string(APPEND text "\n${sections}")

string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE "${OUTPUT}.new" "${bom}${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
