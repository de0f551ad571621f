// What the tools' option handling shares: the --version line, and the rule that a
// word starting with '-' is never taken as a file name (a file whose name starts
// with '-' is written ./-name).
#pragma once

#include <string>

#include "platform/base/version.h"

namespace wc {

// A word that would be read as an option: it starts with '-' and is not "-" alone
// (which the tools that read or write files take for standard input or output).
inline bool LooksLikeOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

}  // namespace wc
