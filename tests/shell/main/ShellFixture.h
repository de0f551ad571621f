// A main window under test: resources registered, the virtual-clock loop
// installed, both registry hives in a temporary folder, and a driver without
// adapters unless the test installs another.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "platform/ndis/driver.h"
#include "platform/registry/registry.h"
#include "platform/registry/storefaults.h"
#include "platform/ui/toolkit.h"
#include "profiles/WlanProfile.h"
#include "res/resources.h"
#include "shell/WcPanelApp.h"
#include "shell/WcPanelDlg.h"

class ShellFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApplication();
    dir_ = std::filesystem::temp_directory_path() /
           ("wcpanel-shell-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, (dir_ / "hkcu.db").string());
    wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, (dir_ / "hklm.db").string());
    wc::res::InstallResources();
    InstallLoop(&loop_);
    wc::ndis::setDefaultDriverFactory(nullptr);
    wc::ndis::installDriver(nullptr);
  }
  void TearDown() override {
    // A test that ended the program by the shutdown message leaves modal runs able to show.
    ClearShutdownRequest();
    wc::reg::ClearStoreFaults();
    OverrideNotificationArea(std::nullopt);
    loop_.clearResponders();
    InstallLoop(nullptr);
    wc::ndis::installDriver(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Creates HKCU\Software\velmor\wcpanel\<path> (and its parents).
  // Opens the tray menu and chooses the profile named name from its Connect
  // submenu; whileOpen runs while the menu is up. Returns the command chosen (0:
  // the profile is not listed).
  UINT ChooseTrayProfile(CWcPanelDlg& d, const std::string& name, const std::function<void()>& whileOpen = {}) {
    UINT chosen = 0;
    loop_.answerMenu([&](const CMenu& m) {
      if (whileOpen) whileOpen();
      for (const auto& item : m.items()[0].popup->items())
        if (item.text == name) chosen = item.id;
      return chosen;
    });
    ClickTrayIcon(d.GetSafeHwnd(), CWcPanelDlg::kTrayIconId, WM_RBUTTONDOWN);
    loop_.runPending();
    return chosen;
  }
  // A station profile for ssid with the Advanced page's usual numbers.
  static CWlanProfile StationProfile(const std::string& name, const std::string& ssid) {
    CWlanProfile p(name);
    p.m_strSsid = ssid;
    p.m_iFragThreshold = 2346;
    p.m_iRtsThreshold = 2347;
    p.m_iPowerLimit = 4;
    return p;
  }
  static void CreateUserKey(const std::string& path) {
    wc::reg::HKEY key = nullptr;
    ASSERT_EQ(wc::reg::RegCreateKeyEx(wc::reg::HKEY_CURRENT_USER, ("Software\\velmor\\wcpanel\\" + path).c_str(),
                                      wc::reg::KEY_ALL_ACCESS, &key, nullptr),
              ERROR_SUCCESS);
    wc::reg::RegCloseKey(key);
  }
  static bool UserKeyExists(const std::string& path) {
    wc::reg::HKEY key = nullptr;
    if (wc::reg::RegOpenKeyEx(wc::reg::HKEY_CURRENT_USER, ("Software\\velmor\\wcpanel\\" + path).c_str(), 0,
                              wc::reg::KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    wc::reg::RegCloseKey(key);
    return true;
  }

  VirtualLoop loop_;
  std::filesystem::path dir_;
  // Static because each test gets a new fixture object; a plain member would start at 0 every time
  // and repeat the folder name.
  static inline int counter_ = 0;
};
