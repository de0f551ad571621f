// One connection profile as the program's profile store writes it: four group
// keys with 23 values in all, saved in one transaction.
#pragma once

#include <string>

#include "platform/registry/appprofile.h"
#include "platform/registry/registry.h"

namespace wc::reg::test {

// The sum of what SaveProfile writes: 5 in General, 7 in Advanced, 3 + 4 in Encryption and 4 in
// Misc. Change it together with those writes.
inline constexpr int kProfileValueCount = 23;

inline LONG SaveProfile(AppProfile& app, const std::string& name, int seed) {
  // Opened before the first write so that all 23 belong to one transaction; a failed write returns
  // before Commit is reached.
  Transaction tx(HKEY_CURRENT_USER);
  if (tx.status() != ERROR_SUCCESS) return tx.status();
  const std::string p = "Profile\\" + name + "\\";
  bool ok = true;
  // Since &= does not short-circuit, a failed write does not stop the later ones, and ok is tested
  // once at the end.
  ok &= app.WriteProfileInt(p + "General", "Network Type", seed % 5) != 0;
  ok &= app.WriteProfileString(p + "General", "SSID", "net-" + std::to_string(seed)) != 0;
  // Gives 1 to 14 for a non-negative seed: 13 gives 14, and 14 starts again at 1.
  ok &= app.WriteProfileInt(p + "General", "Channel", 1 + seed % 14) != 0;
  ok &= app.WriteProfileInt(p + "General", "Tx Rate", seed % 13) != 0;
  ok &= app.WriteProfileInt(p + "General", "Band", 3) != 0;
  for (const char* n : {"PS mode", "Preamble", "Frag. Threshold", "RTS Threshold", "RcvAnt", "FreqDrift",
                        "Power Limit"}) {
    ok &= app.WriteProfileInt(p + "Advanced", n, seed) != 0;
  }
  for (const char* n : {"EncryptMode", "AuthenMode", "KeyIndex"}) ok &= app.WriteProfileInt(p + "Encryption", n, 1) != 0;
  for (const char* n : {"Key 1", "Key 2", "Key 3", "Key 4"}) {
    ok &= app.WriteProfileString(p + "Encryption", n, "00112233445566778899aabbccddeeff") != 0;
  }
  for (const char* n : {"Fast Roaming", "Radio Measurement", "NonSering Channel", "Duration Limit"}) {
    ok &= app.WriteProfileInt(p + "Misc", n, 0) != 0;
  }
  if (!ok) return ERROR_GEN_FAILURE;
  return tx.Commit();
}

// Number of values stored below Software\velmor\wcpanel\Profile\<name> (-1: no key).
inline int CountProfileValues(const std::string& name) {
  HKEY k = nullptr;
  std::string path = "Software\\velmor\\wcpanel\\Profile\\" + name;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return -1;
  int total = 0;
  for (const char* g : {"General", "Advanced", "Encryption", "Misc"}) {
    HKEY gk = nullptr;
    // A missing group adds nothing, so a partly stored profile gives a total below 23, while -1 is
    // kept for a profile key that cannot be opened.
    if (RegOpenKeyEx(k, g, 0, KEY_READ, &gk) != ERROR_SUCCESS) continue;
    DWORD n = 0;
    // Counts the values held directly in the group key, whatever their names.
    if (RegQueryInfoKey(gk, nullptr, nullptr, &n, nullptr, nullptr) == ERROR_SUCCESS) total += static_cast<int>(n);
    RegCloseKey(gk);
  }
  RegCloseKey(k);
  return total;
}

}  // namespace wc::reg::test
