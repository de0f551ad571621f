// A scene's private pair of settings stores in a scratch folder: the hives point
// there while it lives, and return to their defaults (and the folder goes) after.
// The folder is made fresh (mkdtemp: a new name, only this user's), so a scene never
// opens a store it did not make.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/registry/registry.h"

namespace wc::screenshots {

class ScratchHives {
 public:
  explicit ScratchHives(const std::string& name) {
    std::string templ = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (!::mkdtemp(templ.data())) {
      throw std::filesystem::filesystem_error("cannot make a scratch folder", templ,
                                              std::error_code(errno, std::generic_category()));
    }
    dir_ = templ;
    wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, (dir_ / "hklm.db").string());
    wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, (dir_ / "hkcu.db").string());
  }
  ~ScratchHives() {
    wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, "");
    wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, "");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ScratchHives(const ScratchHives&) = delete;
  ScratchHives& operator=(const ScratchHives&) = delete;

 private:
  std::filesystem::path dir_;
};

}  // namespace wc::screenshots
