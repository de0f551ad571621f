// Shared fixture of the toolkit tests: Qt on the offscreen platform, the
// virtual-clock loop installed, every message box recorded, stuck modal runs
// collected (a test that does not expect one fails).
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/ui/toolkit.h"

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wc::ui::EnsureQtApplication();
    wc::ui::InstallLoop(&loop);
    loop.setFailureHandler([this](const std::string& why) { stuck.push_back(why); });
  }
  void TearDown() override {
    if (!expectStuck) {
      for (const auto& s : stuck) ADD_FAILURE() << "modal run stuck: " << s;
    }
    wc::ui::InstallLoop(nullptr);
  }

  static void AddTemplate(const wc::ui::DialogTemplate& t) { wc::ui::Resources::instance().addDialog(t); }

  // Presses a key on a window's widget as the keyboard would.
  static void PressKey(wc::ui::CWnd* target, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* w = target->widget();
    ASSERT_NE(w, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, mods, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QCoreApplication::sendEvent(w, &release);
  }

  wc::ui::VirtualLoop loop;
  wc::ui::MessageBoxRecorder boxes;
  std::vector<std::string> stuck;
  bool expectStuck = false;
};

// A top-level test window that records the messages it gets.
class RecordingWnd : public wc::ui::CDialog {
 public:
  explicit RecordingWnd(UINT templateId) : CDialog(templateId) {}
  std::vector<std::string> log;
  void OnTimer(UINT_PTR id) override { log.push_back("timer " + std::to_string(id)); }
};

// A minimal dialog template: a caption and the given controls.
inline wc::ui::DialogTemplate MakeTemplate(UINT id, std::vector<wc::ui::ControlTemplate> controls,
                                           DWORD style = wc::ui::WS_POPUP | wc::ui::WS_CAPTION | wc::ui::WS_SYSMENU) {
  wc::ui::DialogTemplate t;
  t.id = id;
  t.caption = "Test " + std::to_string(id);
  t.cx = 200;
  t.cy = 120;
  t.style = style;
  t.controls = std::move(controls);
  return t;
}
