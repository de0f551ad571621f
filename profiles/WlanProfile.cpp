#include "profiles/WlanProfile.h"

#include <climits>

bool CWlanProfile::BssidIsZero() const {
  for (BYTE b : m_abBssid)
    if (b != 0) return false;
  return true;
}

namespace wc::profiles {

namespace {

// The member pointer belongs to no particular object; it is applied to a profile as
// profile.*v.intMember. Leaving textMember null and keyIndex at -1 marks the row as an integer.
ProfileValue Int(const char* group, const char* name, int CWlanProfile::*member, int def, int lo, int hi) {
  ProfileValue v{group, name};
  v.intMember = member;
  v.defaultValue = def;
  v.minValue = lo;
  v.maxValue = hi;
  return v;
}

ProfileValue Text(const char* group, const char* name, std::string CWlanProfile::*member) {
  ProfileValue v{group, name};
  v.textMember = member;
  return v;
}

// The index must be 0 to 3, as it is used unchecked as a subscript. Key 0 is a real key; -1 is
// what marks a row as no key.
ProfileValue Key(int index) {
  static const char* const names[] = {"Key 1", "Key 2", "Key 3", "Key 4"};
  ProfileValue v{"Encryption", names[index]};
  v.keyIndex = index;
  return v;
}

// A value of the Advanced page, whose out-of-range numbers become the nearer end.
ProfileValue Clamped(const char* name, int CWlanProfile::*member, int def, int lo, int hi) {
  ProfileValue v = Int("Advanced", name, member, def, lo, hi);
  v.clampOutOfRange = true;
  return v;
}

std::vector<ProfileValue> BuildValues() {
  using P = CWlanProfile;
  ProfileValue band = Int("General", "Band", &P::m_iBand, 0, INT_MIN, INT_MAX);
  band.dualBandOnly = true;
  return {
      Int("General", "Network Type", &P::m_iNetworkType, 0, 0, 4),
      Text("General", "SSID", &P::m_strSsid),
      Int("General", "Channel", &P::m_iChannel, 1, 1, 256),
      Int("General", "Tx Rate", &P::m_iTxRate, 0, 0, 12),
      // Any stored band is taken; the editor turns a value outside 1-3 into 3.
      band,
      Clamped("PS mode", &P::m_iPsMode, 0, 0, 2),
      Clamped("Preamble", &P::m_iPreamble, 0, 0, 2),
      Clamped("Frag. Threshold", &P::m_iFragThreshold, 256, 256, 2346),
      Clamped("RTS Threshold", &P::m_iRtsThreshold, 0, 0, 2347),
      Clamped("RcvAnt", &P::m_iRcvAnt, 0, 0, 2),
      Int("Advanced", "FreqDrift", &P::m_iFreqDrift, 0, 0, 1),
      Clamped("Power Limit", &P::m_iPowerLimit, 0, 0, 4),
      // Any code is taken: putting a profile into the editor reports an unknown one.
      Int("Encryption", "EncryptMode", &P::m_iEncryption, 0, INT_MIN, INT_MAX),
      Int("Encryption", "AuthenMode", &P::m_iAuthenMode, 0, 0, 2),
      Int("Encryption", "KeyIndex", &P::m_iKeyIndex, 0, 0, 3),
      Key(0),
      Key(1),
      Key(2),
      Key(3),
      Int("Misc", "Fast Roaming", &P::m_iFastRoaming, 0, 0, 1),
      Int("Misc", "Radio Measurement", &P::m_iRadioMeasurement, 0, 0, 1),
      Int("Misc", "NonSering Channel", &P::m_iNonServingChannel, 0, 0, 1),
      Int("Misc", "Duration Limit", &P::m_iDurationLimit, 0, 0, 65536),
  };
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

const std::vector<ProfileValue>& ProfileValues() {
  // C++ initializes a local static once, even when threads race to the first call, and the
  // returned reference stays valid until the program ends.
  static const std::vector<ProfileValue> values = BuildValues();
  return values;
}

bool IsStoredKeyForm(const std::string& key) {
  if (key.empty()) return true;
  if (key.size() != 32) return false;
  for (char c : key)
    if (!IsHexDigit(c)) return false;
  return true;
}

bool IsProfileKeyName(const std::string& name) {
  // Wider than the editor's rule: a name of 100 characters passes here, but ProfileNameProblem
  // refuses it.
  return !name.empty() && name.size() <= 260 && name.find('\\') == std::string::npos;
}

std::string ProfileNameProblem(const std::string& name) {
  if (name.empty()) return "Please enter a profile name.";
  if (name.find('\\') != std::string::npos) return "A profile name cannot contain a backslash (\\).";
  // As unsigned values, bytes from 0x80 up pass; as negative chars they would count as control
  // characters.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return "A profile name cannot contain control characters.";
  if (name.size() > static_cast<std::size_t>(kProfileNameMax))
    return "A profile name can have at most 32 characters.";
  return "";
}

}  // namespace wc::profiles
