// The card manager: the operating-system code computed once from the system
// version, and the installed adapters of the supported family.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "driver/CardInfo.h"
#include "platform/base/wintypes.h"

// OsKind values: 10000 Windows XP, 2000 Windows 2000, 100 Windows ME,
// 98 Windows 95/98, 32 Win32s, otherwise the raw version value.
enum : unsigned { OS_KIND_XP = 10000, OS_KIND_2000 = 2000, OS_KIND_ME = 100, OS_KIND_98 = 98, OS_KIND_WIN32S = 32 };

// The OsKind of a GetVersion() value.
unsigned OsKindFromVersion(DWORD version);

// Chip family of a first hardware id (compared without regard to case); None when
// the device is not one of ours.
ChipFamily ChipFamilyFromHardwareId(const std::string& hardwareId);
// Chip family named by the model code at offset 10 of a friendly name; None when
// the name holds none.
ChipFamily ChipFamilyFromModelCode(const std::string& friendlyName);

// Private query of the driver's interface version.
inline constexpr DWORD OID_INTERFACE_VERSION = 0xFFA0C000;

class CCardManager {
 public:
  // At most this many cards are taken from an enumeration.
  static constexpr std::size_t kMaxCards = 10;

  CCardManager();
  virtual ~CCardManager();
  CCardManager(const CCardManager&) = delete;
  CCardManager& operator=(const CCardManager&) = delete;

  // Rebuilds the card list from the present devices. The result is not used.
  BOOL EnumerateCards();
  // Fills cards with copies of the records whose driver answers the expected
  // interface version; a mismatch is reported by a message box. TRUE if one was
  // accepted. The boxes come after every card was checked; they run the message
  // loop, and a device event meanwhile may enumerate again or delete this manager,
  // so the caller's copies are its own.
  BOOL CheckInterfaceVersions(std::vector<std::unique_ptr<CCardInfo>>& cards);
  // The entry at index, or the last one when index is past the end (nullptr for an empty list).
  static CCardInfo* GetSelectedCard(const std::list<CCardInfo*>& cards, int index);
  static CCardInfo* GetSelectedCard(const std::vector<std::unique_ptr<CCardInfo>>& cards, int index);

  const std::vector<std::unique_ptr<CCardInfo>>& Cards() const { return m_cardList; }

  const unsigned OsKind;

 private:
  std::vector<std::unique_ptr<CCardInfo>> m_cardList;
};
