#pragma once
// The third-party notices, LICENCES-TIERS.txt as it ships beside the
// launcher: generated at build time (cmake/third_party_notices.cmake) and
// compiled in, so that "À propos" shows the very same text.

#include <string_view>

// UTF-8, CRLF line ends, without the file's byte-order mark.
std::string_view ThirdPartyNotices();
