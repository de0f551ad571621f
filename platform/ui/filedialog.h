// Asking the user where to save a file.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/base/wintypes.h"

namespace wc::ui {

class CWnd;

// Shows the save dialog over owner, starting with suggestedName in the user's
// documents folder; filter as Qt writes it ("CSV files (*.csv)"). TRUE with *path
// set when the user chose a file; FALSE when they cancelled.
BOOL GetSaveFileName(CWnd* owner, const std::string& title, const std::string& suggestedName,
                     const std::string& filter, std::string* path);

// Tests answer the dialog instead of showing it: the responder gets the title and
// the suggested name and returns the path chosen, or nothing for Cancel. An empty
// function shows the dialog again; on the virtual-clock loop an unanswered dialog
// is cancelled without a window.
using SaveFileResponder = std::function<std::optional<std::string>(const std::string& title,
                                                                    const std::string& suggestedName)>;
void SetSaveFileResponder(SaveFileResponder responder);

}  // namespace wc::ui
