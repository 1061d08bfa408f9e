#pragma once
// Words for an exception that escaped a thread of the build, so that it ends
// the run with a message instead of the process.

#include <exception>
#include <string>

namespace builder {

// The system's text for filesystem and system errors (with the path
// concerned), French for the few cases we know, what() otherwise. Never throws.
std::string ExceptionText(std::exception_ptr error) noexcept;

}  // namespace builder
