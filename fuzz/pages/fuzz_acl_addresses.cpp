// libFuzzer target: any text as a stored access-control address (the store may be
// edited by hand) and as a MAC cell of the Access Control page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pages/AccessControl.h"
#include "profiles/AclStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  wc::drv::MacAddress stored{}, cell{};
  const bool readable = wc::acl::ParseStoredMac(text, &stored);
  const bool isCell = wc::acl::ParseMacCell(text, &cell) == wc::acl::RowFault::kNone;
  // A cell address is a stored address too (the dashed form), and the same one.
  if (isCell && (!readable || cell != stored)) std::abort();
  if (readable) {
    // Both written forms read back as the same address.
    wc::drv::MacAddress again{};
    if (!wc::acl::ParseStoredMac(wc::acl::StoredMacText(stored), &again) || again != stored) std::abort();
    if (!wc::acl::ParseStoredMac(wc::acl::MacText(stored), &again) || again != stored) std::abort();
    if (wc::acl::ParseMacCell(wc::acl::MacText(stored), &again) != wc::acl::RowFault::kNone || again != stored)
      std::abort();
  }
  return 0;
}
