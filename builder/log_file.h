#pragma once
// Appending one line to the build log, opened and closed for that line only,
// so the file is complete whatever happens to the process and the user can
// open it while the build runs.

#include <filesystem>
#include <string_view>

namespace builder {

// Appends `line` and one line feed, creating the file; shares it with other
// readers and writers. A file that cannot be written is ignored.
void AppendLogLine(const std::filesystem::path& file, std::string_view line);

}  // namespace builder
