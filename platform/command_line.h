#pragma once
// Argument lists turned into one Windows command line, for every program the
// launcher starts (the build's tools, the game, its own elevated copy).
// Standard library only.

#include <string>
#include <vector>

// Joins the arguments so that Windows programs (CommandLineToArgvW and the C
// runtimes) split the result back into exactly these arguments.
std::wstring QuoteCommandLine(const std::vector<std::wstring>& args);
