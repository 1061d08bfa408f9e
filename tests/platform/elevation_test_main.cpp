// PrepareDirElevated starts the program it runs in again, elevated, with
// "--prepare-dir" and the folder. In these tests that program is the test
// executable, so it answers that call as the launcher's preparation mode does.
#include <windows.h>
#include <shellapi.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cwchar>

#include "platform/elevation.h"

int main(int argc, char** argv) {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args && count >= 3 && std::wcscmp(args[1], L"--prepare-dir") == 0) {
    const int code = PrepareDir(args[2], kKelb2);
    LocalFree(args);
    return code;
  }
  LocalFree(args);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
