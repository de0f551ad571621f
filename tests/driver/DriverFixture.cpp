#include "tests/driver/DriverFixture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/base/strutil.h"

namespace wc::test {

namespace reg = wc::reg;

void PrintTo(const RegValue& v, std::ostream* os) { *os << v.name << "=" << v.data; }

void DriverTest::SetUp() {
  // mkdtemp writes the final name into this buffer, so it has to be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/wc_driver_test_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
  ASSERT_EQ(reg::SetHiveFile(reg::HKEY_LOCAL_MACHINE, dir_ + "/hklm.db"), ERROR_SUCCESS);
  ASSERT_EQ(reg::SetHiveFile(reg::HKEY_CURRENT_USER, dir_ + "/hkcu.db"), ERROR_SUCCESS);
  driver_ = std::make_shared<RecordingDriver>(kDeviceName);
  wc::ndis::installDriver(driver_);
  CreateKey(kDriverKey);
  boxes_ = std::make_unique<wc::ui::MessageBoxRecorder>();
  card_.m_strDeviceName = kDeviceName;
  card_.m_strDriverKey = kDriverKey;
}

void DriverTest::TearDown() {
  boxes_.reset();
  wc::ndis::installDriver(nullptr);
  reg::SetHiveFile(reg::HKEY_LOCAL_MACHINE, "");
  reg::SetHiveFile(reg::HKEY_CURRENT_USER, "");
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of TearDown.
  std::filesystem::remove_all(dir_, ec);
}

std::unique_ptr<CWlanAdapter> DriverTest::Make(int family, int osKind) {
  card_.m_iChipFamily = static_cast<ChipFamily>(family);
  auto a = CreateWlanAdapter(family, kDeviceName);
  a->SetDriverKey(kDriverKey);
  a->SetCardInfo(&card_);
  a->SetOsKind(osKind);
  driver_->clear();
  return a;
}

std::vector<RegValue> DriverTest::Values(const std::string& path) {
  std::vector<RegValue> out;
  reg::HKEY k = nullptr;
  if (reg::RegOpenKeyEx(reg::HKEY_LOCAL_MACHINE, path.c_str(), 0, reg::KEY_READ, &k) != ERROR_SUCCESS) return out;
  // Buffers and lengths are set up anew on each turn because RegEnumValue overwrites the lengths
  // with the sizes it found. Any result other than success ends the list.
  for (DWORD i = 0;; ++i) {
    char name[300] = {};
    DWORD nameLen = sizeof name;
    BYTE data[2048] = {};
    DWORD dataLen = sizeof data;
    DWORD type = 0;
    if (reg::RegEnumValue(k, i, name, &nameLen, &type, data, &dataLen) != ERROR_SUCCESS) break;
    std::string text;
    // The number is put together from little-endian bytes: 01 02 00 00 becomes "dword:513". The
    // terminating zero of a REG_SZ is dropped; other types are shown only by type and size.
    if (type == reg::REG_DWORD && dataLen == 4)
      text = wc::Format("dword:%u", unsigned(data[0] | data[1] << 8 | data[2] << 16 | unsigned(data[3]) << 24));
    else if (type == reg::REG_SZ)
      text.assign(reinterpret_cast<char*>(data), dataLen && data[dataLen - 1] == 0 ? dataLen - 1 : dataLen);
    else
      text = wc::Format("type%u:%u bytes", unsigned(type), unsigned(dataLen));
    out.push_back({name, text});
  }
  reg::RegCloseKey(k);
  return out;
}

std::string DriverTest::Value(const std::string& name, const std::string& path) {
  // Registry value names ignore case, so the lookup does too.
  for (const auto& v : Values(path))
    if (wc::EqualsNoCase(v.name, name)) return v.data;
  return "<missing>";
}

void DriverTest::CreateKey(const std::string& path) {
  reg::HKEY k = nullptr;
  ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_LOCAL_MACHINE, path.c_str(), reg::KEY_ALL_ACCESS, &k, nullptr),
            ERROR_SUCCESS);
  reg::RegCloseKey(k);
}

void DriverTest::ResetDriverKey() {
  // The result is ignored because the key may already be gone; only its creation has to succeed.
  reg::DeleteKeyTree(reg::HKEY_LOCAL_MACHINE, kDriverKey);
  CreateKey(kDriverKey);
}

void DriverTest::SetSz(const std::string& path, const std::string& name, const std::string& value) {
  ASSERT_EQ(reg::WriteString(reg::HKEY_LOCAL_MACHINE, path, name, value), ERROR_SUCCESS);
}

}  // namespace wc::test
