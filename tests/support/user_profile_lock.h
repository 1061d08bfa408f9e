#pragma once
// Some tests change what belongs to the whole user or machine rather than to
// their own folder: Steam's keys in the registry, the desktop and Start-menu
// shortcuts, the machine's protection settings.
// ctest runs two test programs at once; those tests take turns through a
// named mutex, held from before their first change until after their clean-up.

#include <windows.h>

#include <gtest/gtest.h>

class UserProfileLock {
 public:
  UserProfileLock() : mutex_(CreateMutexW(nullptr, FALSE, L"Local\\kelb2-tests-user-profile")) {
    // A test killed while holding it leaves it abandoned, which still hands it over.
    const DWORD waited = mutex_ ? WaitForSingleObject(mutex_, 120'000) : WAIT_FAILED;
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    if (!held_) ADD_FAILURE() << "another test kept the user's profile for two minutes";
  }
  ~UserProfileLock() {
    if (held_) ReleaseMutex(mutex_);
    if (mutex_) CloseHandle(mutex_);
  }
  UserProfileLock(const UserProfileLock&) = delete;
  UserProfileLock& operator=(const UserProfileLock&) = delete;

 private:
  HANDLE mutex_;
  bool held_ = false;
};
