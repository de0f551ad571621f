// The access-control store: the two address lists kept per user below
// HKCU Software\velmor\wcpanel\AccessControl\Accept and ...\Deny (one entry key
// per address, named by a four-digit index, holding "Index" and "Mac Address"),
// and the two driver parameters "AccEnable" and "AccDeny" of each card. The main
// window runs it for WM_ACL_STORE and when it applies the stored lists to a card
// it opened; the Access Control page reaches it through WM_ACL_STORE.
//
// What guards the access point: the driver enforces what is stored. Every
// hand-over to the driver (EnforceStored) is computed from the stored flags and
// the stored list, never from what a page shows but the user has not applied.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "driver/WlanRecords.h"
#include "platform/base/wintypes.h"

class CWlanAdapter;

namespace wc::acl {

inline constexpr char kAcceptList[] = "Accept";
inline constexpr char kDenyList[] = "Deny";

// "AccEnable": set unless the text is "0" or empty. The page writes only "0" and
// "1"; anything else was written by hand, and reading it as set keeps the stored
// lists in force instead of silently admitting stations.
bool ParamIsSet(const std::string& value);
// "AccDeny" (the default policy Deny): "0" is Accept, any other text Deny. A
// missing or empty value is Deny while access control is on (only the Accept list
// admits, so a lost value never opens the access point) and Accept while it is
// off (what a new user starts from).
bool DefaultIsDeny(const std::string& value, bool enabled);

// Six bytes as "00-0c-f1-10-20-01" (the page's and the lists' form).
std::string MacText(const wc::drv::MacAddress& mac);
// Six bytes as twelve lower-case hexadecimal digits (the stored form).
std::string StoredMacText(const wc::drv::MacAddress& mac);
// A stored "Mac Address": twelve hexadecimal digits, or six pairs separated by "-"
// as the page shows them (either case); not the all-zero or broadcast address.
bool ParseStoredMac(const std::string& text, wc::drv::MacAddress* mac);

// The section name of entry i: four decimal digits ("0000", "0057").
std::string EntryName(int i);

// One stored entry, as the store holds it.
struct StoredEntry {
  std::string name;              // its key ("0003")
  std::string text;              // its "Mac Address" as stored ("" when missing)
  bool readable = false;         // the text is an address
  wc::drv::MacAddress mac{};     // when readable
  bool operator==(const StoredEntry&) const = default;
};

// A stored list: every entry key in the store's order.
struct StoredList {
  LONG error = ERROR_SUCCESS;    // reading failed (a missing list is no failure)
  std::string failure;           // then: "<file>: <cause>"
  std::vector<StoredEntry> entries;
  // The addresses the driver gets: the readable entries in order, at most 128.
  WLAN_ACCESS_LIST Addresses() const;
  // Entries the driver does not get: unreadable ones and readable ones past 128.
  int LeftOut() const;
};

// Reads list ("Accept" or "Deny") in one consistent look at the store.
StoredList LoadList(const std::string& list);

// Stores list as addresses, entries "0000" to n-1, followed by the texts of keep
// stored as they are (entries that could not be read and were not shown to the
// user). With trim every other entry key of the list goes. One transaction: the
// list is stored whole or not at all. ERROR_SUCCESS, or the store's error with
// *failure "<file>: <cause>".
LONG SaveList(const std::string& list, const WLAN_ACCESS_LIST& addresses, const std::vector<std::string>& keep,
              bool trim, std::string* failure);

// Removes the entry key name of list. With expected set, only while the entry
// still holds that text (what the user saw); otherwise ERROR_KEY_DELETED and
// nothing changes. A missing entry is no failure.
LONG DeleteEntry(const std::string& list, const std::string& name, const std::string* expected, std::string* failure);

// The request of WM_ACL_STORE, which travels with the message as wParam (lParam:
// ACL_STORE_SAVE, ACL_STORE_LOAD, ACL_STORE_DELETE_ENTRY). The sender owns it for
// the call.
struct AclStoreRequest {
  std::string list;                    // "Accept" or "Deny"
  std::string entry;                   // delete: the name of the entry key ("0003")
  std::string expected;                // delete: the text the entry must still hold ("" for no check)
  BOOL checkExpected = FALSE;
  WLAN_ACCESS_LIST* buffer = nullptr;  // save: the list; load: filled with Addresses()
  std::vector<std::string> keep;       // save: texts stored after the addresses as they are
  BOOL trim = FALSE;                   // save: afterwards remove every stored entry not written
  // Results.
  StoredList loaded;                   // load: every stored entry
  int leftOut = 0;                     // load: stored entries not in the buffer
  LONG result = ERROR_SUCCESS;
  std::string failure;                 // "<file>: <cause>" when result is a failure
};
// Carries out one request (the message handler's work).
void RunRequest(AclStoreRequest& request, int op);

// The flags of a card as stored in its driver parameters.
struct StoredFlags {
  bool enabled = false;
  bool denyByDefault = false;
  // The mode that goes with them: 0 off, 1 Accept list in force, 2 Deny list in force.
  int Mode() const { return !enabled ? 0 : denyByDefault ? 1 : 2; }
  const char* ListInForce() const { return denyByDefault ? kAcceptList : kDenyList; }
};
StoredFlags ReadFlags(CWlanAdapter& adapter);

// Writes "AccEnable" and "AccDeny" ("%d") in one transaction of the machine hive
// and reads them back. ERROR_SUCCESS, or the failure with *failure "<file>: <cause>".
LONG WriteFlags(CWlanAdapter& adapter, int enabled, int deny, std::string* failure);

// Hands list and mode to the driver: the list first, then the mode, so that the
// driver never enforces a mode with a list it was not meant to have (mode 0
// alone when off).
void SendToDriver(CWlanAdapter& adapter, int mode, const WLAN_ACCESS_LIST& list);

// The driver gets what is stored: the card's flags and the list in force, loaded
// with load (the store, or the main window's WM_ACL_STORE). A list that cannot be
// read admits nobody (an empty Accept list in force) and *failure says why.
// Returns the mode the driver is left in.
int EnforceStored(CWlanAdapter& adapter, const std::function<StoredList(const char* list)>& load,
                  std::string* failure);

// The text for a store that could not be read or written.
std::string ReadFailureText(const char* list, const std::string& failure);

}  // namespace wc::acl
