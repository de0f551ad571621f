// Screenshots of dialogs and pages: each subsystem registers a producer that
// builds its window (in a fixed, presentable state) and the screenshots tool
// renders every registered one into a PNG.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wc::ui {

class CWnd;

struct ScreenshotEntry {
  std::string name;  // file name without extension, e.g. "dialog_147_progress"
  // Builds the window to photograph and returns it (kept alive until the shot is
  // taken; destroyed afterwards).
  std::function<std::unique_ptr<CWnd>()> build;
};

void RegisterScreenshot(ScreenshotEntry entry);
const std::vector<ScreenshotEntry>& RegisteredScreenshots();

// Renders a window (and its children) into a PNG file; false on failure.
bool RenderWindowToPng(CWnd& wnd, const std::string& path);
// Builds and renders every registered entry into dir; returns the files written
// and reports each failure on stderr.
std::vector<std::string> RenderAllScreenshots(const std::string& dir, int* failures = nullptr);

}  // namespace wc::ui
