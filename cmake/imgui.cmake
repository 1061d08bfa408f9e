# Dear ImGui 1.92.x (core, Win32 and DX11 backends) from Debian's source package,
# fetched once by scripts/fetch_imgui.sh and built unmodified as its own library.
set(KELB2_DEPS_DIR ${PROJECT_SOURCE_DIR}/out/deps CACHE PATH "Where third-party sources are unpacked")

if(NOT KELB2_IMGUI_DIR)
  execute_process(
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch_imgui.sh ${KELB2_DEPS_DIR}
    OUTPUT_VARIABLE imgui_dir
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE imgui_result)
  if(NOT imgui_result EQUAL 0 OR NOT EXISTS ${imgui_dir}/imgui.h)
    message(FATAL_ERROR "Dear ImGui 1.92 could not be fetched (scripts/fetch_imgui.sh)")
  endif()
  set(KELB2_IMGUI_DIR ${imgui_dir} CACHE PATH "Dear ImGui sources" FORCE)
endif()
message(STATUS "Dear ImGui: ${KELB2_IMGUI_DIR}")

# kelb2_imgui_library(name [DEFINITIONS ...]): the test build adds its own
# definitions (test-engine hooks) to a second copy of the library.
function(kelb2_imgui_library name)
  cmake_parse_arguments(L "" "" "DEFINITIONS" ${ARGN})
  set(dir ${KELB2_IMGUI_DIR})
  add_library(${name} STATIC
    ${dir}/imgui.cpp
    ${dir}/imgui_draw.cpp
    ${dir}/imgui_tables.cpp
    ${dir}/imgui_widgets.cpp
    ${dir}/backends/imgui_impl_win32.cpp
    ${dir}/backends/imgui_impl_dx11.cpp)
  target_include_directories(${name} SYSTEM PUBLIC ${dir} ${dir}/backends)
  target_compile_definitions(${name} PUBLIC UNICODE _UNICODE ${L_DEFINITIONS})
  # The launcher has no use for a gamepad, and under Wine unloading XInput at
  # shut-down while its device thread still runs crashes the process on exit.
  target_compile_definitions(${name} PRIVATE IMGUI_IMPL_WIN32_DISABLE_GAMEPAD)
  target_link_libraries(${name} PUBLIC d3d11 dxgi d3dcompiler dwmapi gdi32 imm32)
endfunction()

kelb2_imgui_library(imgui)
