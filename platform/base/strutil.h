// Small text helpers shared by every layer: printf-style formatting into
// std::string (the program's texts are byte strings, UTF-8 at the window edge),
// case-insensitive comparison and GUID text conversion.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/wintypes.h"

namespace wc {

// printf-style formatting; never truncates.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// ASCII case-insensitive comparison (the registry and hardware ids compare this way).
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string ToLowerAscii(std::string_view s);
std::string ToUpperAscii(std::string_view s);

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (36 characters, no braces) to a GUID.
// Returns false, leaving *out untouched, when the text is not exactly that form.
bool UuidFromString(std::string_view text, GUID* out);
// GUID to the 36-character upper-case form, without braces.
std::string UuidToString(const GUID& g);

}  // namespace wc
