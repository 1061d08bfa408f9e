#pragma once
// The owner of a Windows handle: closed when it goes, whichever way a
// function leaves. A failed CreateFileW's INVALID_HANDLE_VALUE is held as it
// is (callers compare against it) and never closed.

#include <windows.h>

#include <memory>

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;
