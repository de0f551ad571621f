// A hive that refuses every write from now on, as a store the user cannot write
// (a read-only file, a full disk) does: the file is opened again for reading
// only. Reads go on. Restore() opens it for writing again.
#pragma once

#include <string>

#include "platform/registry/registry.h"

class RefusingStore {
 public:
  explicit RefusingStore(wc::reg::HKEY root) : root_(root), file_(wc::reg::HiveFile(root)) {
    wc::reg::SetHivesReadOnly(true);
    wc::reg::SetHiveFile(root_, file_);
    std::string ignored;
    wc::reg::ReadString(root_, "Software", "", &ignored);  // opens it now, read-only
    wc::reg::SetHivesReadOnly(false);
  }
  ~RefusingStore() { Restore(); }
  RefusingStore(const RefusingStore&) = delete;
  RefusingStore& operator=(const RefusingStore&) = delete;
  void Restore() {
    if (restored_) return;
    restored_ = true;
    wc::reg::SetHiveFile(root_, file_);
  }
  const std::string& file() const { return file_; }

 private:
  wc::reg::HKEY root_;
  std::string file_;
  bool restored_ = false;
};
