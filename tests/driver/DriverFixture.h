// Common set-up of the adapter tests: a private registry store in a temporary
// folder, the recording driver installed, the adapter's driver key created, and a
// message-box recorder that sees the driver layer's messages.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/CardInfo.h"
#include "driver/WlanAdapter.h"
#include "platform/registry/registry.h"
#include "platform/ui/msgbox.h"
#include "tests/driver/BoxNotifier.h"
#include "tests/driver/RecordingDriver.h"

namespace wc::test {

inline constexpr const char* kDeviceName = "\\Device\\{6B29FC40-CA47-1067-B31D-00DD010662DA}";
inline constexpr const char* kGuid = "6B29FC40-CA47-1067-B31D-00DD010662DA";
inline constexpr const char* kDriverKey =
    "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001";

// One registry value as the tests compare it: REG_SZ as its text, REG_DWORD as "dword:N".
struct RegValue {
  std::string name;
  std::string data;
  bool operator==(const RegValue&) const = default;
};
void PrintTo(const RegValue& v, std::ostream* os);

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // An adapter of the family set up as the owner does (driver key, card, OS kind).
  std::unique_ptr<CWlanAdapter> Make(int family, int osKind = 10000);
  // Values of a key below HKLM in creation order (empty when the key is missing).
  std::vector<RegValue> Values(const std::string& path = kDriverKey);
  // Value of a key's value as RegValue data text; "<missing>" when absent.
  std::string Value(const std::string& name, const std::string& path = kDriverKey);
  void CreateKey(const std::string& path);
  // Empties the driver key (deletes it with everything below and creates it again).
  void ResetDriverKey();
  void SetSz(const std::string& path, const std::string& name, const std::string& value);

  std::string dir_;
  std::shared_ptr<RecordingDriver> driver_;
  std::unique_ptr<wc::ui::MessageBoxRecorder> boxes_;
  BoxNotifier notifier_;
  CCardInfo card_;
};

}  // namespace wc::test
