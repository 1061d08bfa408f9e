#pragma once
// Files built into the launcher's own executable (app/app.rc).

#include <string_view>

// The bytes of the RCDATA resource `name` of this program, valid while it
// runs; empty when it has none of that name (a test program, say).
std::string_view ProgramResource(const wchar_t* name);
