// A scene's private pair of settings stores in a scratch folder: the hives point
// there while it lives, and return to their defaults (and the folder goes) after.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/registry/registry.h"

namespace wc::screenshots {

class ScratchHives {
 public:
  explicit ScratchHives(const std::string& name)
      : dir_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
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
