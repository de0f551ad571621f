// The access-control invariant checked by seeded random sequences of user and
// world actions against two simulated access points, beside a small model of
// what the user applied and what the store holds.
//
// After every step:
//  - the store holds exactly what the model says (what the user applied, and the
//    hand edits of the test);
//  - unless the store was edited by hand since the program last handed it to the
//    driver, the selected access point admits exactly the stations that the
//    stored flags and list allow;
//  - the page, when it shows and the user has changed nothing on it since it
//    last read the store, shows the stored flags and the stored list.
// A violation names the step and what differed; RunModel then looks for the
// shortest sequence that still fails and prints it with the seed.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "res/resource.h"
#include "tests/pages/AccessControlFixture.h"
#include "tests/profiles/RefusingStore.h"

namespace acl_model {

// One action, drawn from the seed up front; what it does depends on the state it
// meets, so any subsequence is a valid sequence too.
struct Action {
  enum Kind {
    kEnable, kDisable, kDefaultAccept, kDefaultDeny,  // radio buttons
    kType,                                            // an address into row `row`
    kClear,                                           // empties row `row`
    kOtherType,                                       // row `row` marked as the other list's
    kDelete,                                          // Delete with row `row` marked
    kApply,
    kLeaveTab, kOpenTab,
    kReplug, kRadioOffOn, kDriverRestart, kSwitchCard,
    kHandAdd,          // an entry written by hand into list `list`: address `value` in a form, or no address
    kHandRemove,       // the `row`-th stored entry of list `list` removed by hand
    kHandAccDeny,      // "AccDeny" of the selected card set by hand (or removed)
    kRefuseWrites,     // the lists' store refuses writes, or writes again
    kOtherCardReplug,  // the card not selected (with none open: card `row` % 2) is removed and comes back
                       // (drawn on the oldest systems only)
    kCount
  } kind;
  int row = 0;
  int value = 0;
  int list = 0;  // 0 Accept, 1 Deny
};

inline const char* KindName(Action::Kind k) {
  static const char* names[] = {"Enable", "Disable", "Accept", "Deny", "type", "clear", "other type", "Delete",
                                "Apply", "leave the tab", "open the tab", "replug", "Radio Off/On",
                                "driver restart", "switch card", "hand-add", "hand-remove", "hand AccDeny",
                                "store refuses writes (toggle)", "the other card replugged"};
  return names[k];
}

// The addresses the actions use: both access points' stations and two strangers.
inline const std::vector<std::string>& Pool() {
  static const std::vector<std::string> pool = {kNear, kFar, kS1, kS2, "00-13-10-aa-00-07", "02-00-00-00-00-09"};
  return pool;
}

inline std::string Describe(const Action& a) {
  std::ostringstream o;
  o << KindName(a.kind);
  switch (a.kind) {
    case Action::kType: o << " " << Pool()[a.value % Pool().size()] << " in row " << a.row + 1; break;
    case Action::kClear:
    case Action::kOtherType:
    case Action::kDelete: o << " row " << a.row + 1; break;
    case Action::kHandAdd: o << " " << (a.list ? "Deny" : "Accept") << " form " << a.value % 4 << " of "
                             << Pool()[(a.value / 4) % Pool().size()]; break;
    case Action::kHandRemove: o << " " << (a.list ? "Deny" : "Accept") << " entry " << a.row; break;
    case Action::kHandAccDeny: o << " " << a.value % 4; break;
    default: break;
  }
  return o.str();
}

// On the oldest systems every device event selects a card again, so a replug of
// the other card may open it in place of the selected one; the other systems draw
// the sequences they always drew.
inline std::vector<Action> Draw(std::uint64_t seed, int steps, bool oldest = false) {
  std::mt19937_64 rng(seed);
  // User actions come far more often than world events.
  std::vector<std::pair<Action::Kind, int>> weights = {
      {Action::kEnable, 4},     {Action::kDisable, 2},      {Action::kDefaultAccept, 3}, {Action::kDefaultDeny, 3},
      {Action::kType, 12},      {Action::kClear, 3},        {Action::kOtherType, 3},     {Action::kDelete, 4},
      {Action::kApply, 10},     {Action::kLeaveTab, 3},     {Action::kOpenTab, 4},       {Action::kReplug, 1},
      {Action::kRadioOffOn, 2}, {Action::kDriverRestart, 1}, {Action::kSwitchCard, 2},   {Action::kHandAdd, 2},
      {Action::kHandRemove, 1}, {Action::kHandAccDeny, 1},  {Action::kRefuseWrites, 1},
  };
  if (oldest) weights.push_back({Action::kOtherCardReplug, 2});
  int total = 0;
  for (const auto& w : weights) total += w.second;
  std::vector<Action> out;
  for (int i = 0; i < steps; ++i) {
    int pick = static_cast<int>(rng() % static_cast<std::uint64_t>(total));
    Action a{Action::kApply};
    for (const auto& w : weights) {
      if (pick < w.second) {
        a.kind = w.first;
        break;
      }
      pick -= w.second;
    }
    a.row = static_cast<int>(rng() % 5);
    a.value = static_cast<int>(rng() % 64);
    a.list = static_cast<int>(rng() % 2);
    out.push_back(a);
  }
  return out;
}

// ---- the reading rules, written again for the model ----

inline bool Set(const std::optional<std::string>& v) { return v && !v->empty() && *v != "0"; }
inline bool DenyDefault(const std::optional<std::string>& v, bool enabled) {
  return !v || v->empty() ? enabled : *v != "0";
}
// A stored text as an address (twelve digits or the dashed form), lower case dashed; "" for none.
inline std::string Address(const std::string& text) {
  std::string digits;
  if (text.size() == 17) {
    for (int i = 0; i < 17; ++i) {
      if (i % 3 == 2) {
        if (text[i] != '-') return "";
      } else {
        digits += text[i];
      }
    }
  } else if (text.size() == 12) {
    digits = text;
  } else {
    return "";
  }
  for (char& c : digits) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return "";
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (digits == "000000000000" || digits == "ffffffffffff") return "";
  std::string out;
  for (int i = 0; i < 12; i += 2) out += (i ? "-" : "") + digits.substr(i, 2);
  return out;
}
// A cell's text as the page takes it: only the dashed form.
inline std::string CellAddress(const std::string& text) { return text.size() == 17 ? Address(text) : ""; }

struct Model {
  // Stored lists: entry key -> "Mac Address" (the store lists keys in this order).
  std::map<std::string, std::string> lists[2];  // 0 Accept, 1 Deny
  // Per card id: "AccEnable", "AccDeny" (nullopt: not there).
  std::map<std::string, std::pair<std::optional<std::string>, std::optional<std::string>>> flags;

  bool Enabled(const std::string& card) { return Set(flags[card].first); }
  bool Deny(const std::string& card) { return DenyDefault(flags[card].second, Enabled(card)); }
  // The addresses the driver gets for a list: readable entries in order, at most 128.
  std::vector<std::string> Addresses(int list) const {
    std::vector<std::string> out;
    for (const auto& [name, text] : lists[list]) {
      const std::string a = Address(text);
      if (!a.empty() && out.size() < 128) out.push_back(a);
    }
    return out;
  }
  // What the page shows for an entry.
  std::vector<std::string> Shown(int list) const {
    std::vector<std::string> out;
    for (const auto& [name, text] : lists[list]) {
      const std::string a = Address(text);
      out.push_back(a.empty() ? text : a);
    }
    return out;
  }
  static std::map<std::string, std::string> Numbered(const std::vector<std::string>& texts) {
    std::map<std::string, std::string> out;
    for (std::size_t i = 0; i < texts.size(); ++i) out[wc::Format("%04zu", i)] = texts[i];
    return out;
  }
};

inline std::string Plain12(const std::string& dashed) {
  std::string out;
  for (char c : dashed)
    if (c != '-') out += c;
  return out;
}

class AccessControlModel : public AccessControlPage {
 protected:
  // Runs one sequence in a fresh world; "" when every step kept the invariant,
  // else what went wrong at which step.
  std::string RunSequence(const std::vector<Action>& actions, bool oldest) {
    wc::sys::OverrideVersion(oldest ? wc::sys::kVersion98 : wc::sys::kVersionXP);
    InstallTwoAccessPoints();
    std::string violation;
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      World w(*this, d);
      for (std::size_t i = 0; i < actions.size() && violation.empty(); ++i) {
        w.Step(actions[i]);
        const std::string v = w.Check();
        if (!v.empty()) violation = wc::Format("step %zu (%s): ", i + 1, Describe(actions[i]).c_str()) + v;
      }
      w.Finish();
    });
    boxes_.clear();
    return violation;
  }

  // Runs the seed's sequence (on the oldest systems, OsKind 98, with oldest); on a
  // violation, looks for the shortest failing one and reports both with the seed.
  void RunModel(std::uint64_t seed, int steps, bool oldest = false) {
    const std::vector<Action> actions = Draw(seed, steps, oldest);
    const std::string violation = RunSequence(actions, oldest);
    if (violation.empty()) return;
    std::vector<Action> shortest = actions;
    // Only the steps up to the failing one matter.
    std::size_t failedAt = std::strtoul(violation.c_str() + 5, nullptr, 10);
    if (failedAt > 0 && failedAt <= shortest.size()) shortest.resize(failedAt);
    std::string last = violation;
    // Chunks out, from halves down to single steps, as long as it still fails
    // (with a bound on the runs).
    int runs = 0;
    for (std::size_t chunk = std::max<std::size_t>(shortest.size() / 2, 1); runs < 400;) {
      bool shrunk = false;
      for (std::size_t i = 0; i < shortest.size() && shortest.size() > 1 && runs < 400;) {
        std::vector<Action> fewer = shortest;
        const std::size_t n = std::min(chunk, fewer.size() - i);
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i), fewer.begin() + static_cast<std::ptrdiff_t>(i + n));
        ++runs;
        const std::string v = RunSequence(fewer, oldest);
        if (!v.empty()) {
          shortest = fewer;
          last = v;
          shrunk = true;
        } else {
          i += n;
        }
      }
      if (chunk == 1 && !shrunk) break;
      if (!shrunk) chunk = std::max<std::size_t>(chunk / 2, 1);
    }
    std::string text;
    for (std::size_t i = 0; i < shortest.size(); ++i) text += wc::Format("\n  %zu. ", i + 1) + Describe(shortest[i]);
    ADD_FAILURE() << "access-control invariant broken, seed " << seed << (oldest ? " on the oldest systems" : "") << " ("
                  << steps << " steps): " << violation
                  << "\nshortest failing sequence (" << shortest.size() << " steps):" << text << "\nit fails with: "
                  << last;
  }

 private:
  void InstallTwoAccessPoints() {
    wc::reg::DeleteKeyTree(wc::reg::HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\AccessControl");
    std::ifstream in(std::string(WC_SCENARIO_DIR) + "/two-ap.json");
    std::stringstream text;
    text << in.rdbuf();
    InstallScenario(text.str());
    recorder_ = std::make_shared<AclRecorder>(driver_);
    wc::ndis::installDriver(recorder_);
  }

  // The world of one sequence: the window, the simulated access points, the store
  // and the model.
  class World {
   public:
    World(AccessControlModel& t, CWcPanelDlg& d) : t_(t), d_(d) {
      t_.loop_.runPending();
      for (const auto& c : t_.sim().cards()) m_.flags[c.id] = {std::nullopt, std::nullopt};
      t_.recorder_->requests.clear();
    }
    void Finish() {
      refusing_.reset();
      if (std::getenv("WCPANEL_ACL_TRACE"))
        std::fprintf(stderr,
                     "model: %d steps with the page shown, %d hand-overs, %d applies, %d station checks, "
                     "%d device events that opened another card (or one where none was open)\n",
                     shownSteps_, handOvers_, applies_, stationChecks_, otherCardOpened_);
    }

    void Step(const Action& a) {
      handedOver_ = false;
      CAccessControl& p = *d_.AccessControl();
      const bool shown = PageShown();
      const std::size_t before = t_.recorder_->requests.size();
      const std::string cardBefore = SelectedCard();
      switch (a.kind) {
        case Action::kEnable:
        case Action::kDisable:
        case Action::kDefaultAccept:
        case Action::kDefaultDeny: {
          if (!shown) break;
          const int ids[] = {IDC_ACL_ENABLE, IDC_ACL_DISABLE, IDC_ACL_ACCEPT, IDC_ACL_DENY};
          const int id = ids[a.kind - Action::kEnable];
          if (!p.GetDlgItem(id)->IsWindowEnabled()) break;
          p.PressButton(id);
          // A click on Enable or a default shows the stored list for it again; the
          // choice itself is not applied.
          radiosDirty_ = true;
          tableDirty_ = false;
          break;
        }
        case Action::kType:
          if (!shown || p.m_list.GetItemCount() == 0) break;
          p.m_list.SetItemText(a.row, 1, Pool()[static_cast<std::size_t>(a.value) % Pool().size()]);
          tableDirty_ = true;
          break;
        case Action::kClear:
          if (!shown || p.m_list.GetItemCount() == 0) break;
          p.m_list.SetItemText(a.row, 1, "");
          tableDirty_ = true;
          break;
        case Action::kOtherType:
          if (!shown || p.m_list.GetItemCount() == 0) break;
          p.m_list.SetItemText(a.row, 2, p.m_list.GetItemText(a.row, 2) == "Accept" ? "Deny" : "Accept");
          tableDirty_ = true;
          break;
        case Action::kDelete:
          if (!shown || !p.GetDlgItem(IDC_ACL_DELETE)->IsWindowEnabled()) break;
          ModelDelete(p, a.row);
          p.m_list.SetSelectionMark(a.row);
          p.PressButton(IDC_ACL_DELETE);
          // The table shows the stored list again; a choice of the radio buttons
          // stays, and so do flags the page read before a hand edit.
          tableDirty_ = false;
          break;
        case Action::kApply: {
          if (!shown) break;
          // Rows that are no address stay in the table after the apply, to be corrected.
          bool rejected = false;
          for (int i = 0; i < p.m_list.GetItemCount(); ++i) {
            const std::string text = p.m_list.GetItemText(i, 1);
            rejected = rejected || (!text.empty() && CellAddress(text).empty());
          }
          ModelApply(p);
          p.PressButton(IDC_ACL_APPLY);
          Reread();
          tableDirty_ = rejected && p.IsDlgButtonChecked(IDC_ACL_ENABLE) == BST_CHECKED;
          break;
        }
        case Action::kLeaveTab:
          d_.sheet().SetActivePage(0);
          break;
        case Action::kOpenTab:
          if (d_.AccessControl() && d_.sheet().GetPageIndex(d_.AccessControl()) >= 0) {
            if (d_.sheet().GetActivePage() == d_.AccessControl()) d_.sheet().SetActivePage(0);
            d_.sheet().SetActivePage(d_.AccessControl());
            Reread();
          }
          break;
        case Action::kReplug:
        case Action::kOtherCardReplug: {
          // On the oldest systems each of the two device events selects a card again
          // (an arrival while no card is open also on the re-discovery tick).
          const std::string selected = SelectedCard();
          if (selected.empty() && a.kind == Action::kReplug) break;
          const std::string card = a.kind == Action::kReplug ? selected
                                   : selected.empty()        ? (a.row % 2 ? "card1" : "card0")
                                   : selected == "card0"     ? "card1"
                                                             : "card0";
          t_.sim().unplug(card);
          t_.loop_.runPending();
          t_.sim().plug(card);
          t_.loop_.runPending();
          if (a.kind == Action::kOtherCardReplug) t_.loop_.advance(CWcPanelDlg::kRediscoverMs + 100);
          Reread();
          break;
        }
        case Action::kRadioOffOn:
          d_.SendMessage(WM_SET_RADIO, 0);
          d_.SendMessage(WM_SET_RADIO, 1);
          t_.loop_.runPending();
          if (shown) Reread();
          break;
        case Action::kDriverRestart: {
          // The card stops answering; the program finds it gone, and again once it answers.
          const std::string card = SelectedCard();
          if (card.empty()) break;
          t_.sim().hang(card);
          t_.loop_.advance(4000);
          t_.sim().wake(card);
          t_.loop_.advance(4000);
          Reread();
          break;
        }
        case Action::kSwitchCard:
          if (d_.CardCombo().GetCount() < 2) break;
          d_.CardCombo().SetCurSel(1 - std::max(0, d_.CardCombo().GetCurSel()));
          d_.SendMessage(WM_COMMAND, MAKEWPARAM(wc::res::IDC_CARD_COMBO, CBN_SELCHANGE),
                         static_cast<LPARAM>(d_.CardCombo().GetSafeHwnd()));
          t_.loop_.runPending();
          Reread();
          break;
        case Action::kHandAdd: {
          if (refusing_) break;
          const std::string mac = Pool()[static_cast<std::size_t>(a.value / 4) % Pool().size()];
          const char* forms[] = {"dashed", "digits", "upper", "none"};
          std::string text = mac;
          if (forms[a.value % 4] == std::string("digits")) text = Plain12(mac);
          if (forms[a.value % 4] == std::string("upper"))
            for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          if (forms[a.value % 4] == std::string("none")) text = "zz" + Plain12(mac).substr(2);
          // A name the page never writes, so that it does not meet one of its own.
          const std::string name = wc::Format("%04d", 200 + a.value);
          StoreEntry(a.list ? "Deny" : "Accept", name, text);
          m_.lists[a.list][name] = text;
          handEdited_ = pageStale_ = true;
          break;
        }
        case Action::kHandRemove: {
          if (refusing_ || m_.lists[a.list].empty()) break;
          auto it = m_.lists[a.list].begin();
          std::advance(it, a.row % static_cast<int>(m_.lists[a.list].size()));
          wc::reg::DeleteKeyTree(wc::reg::HKEY_CURRENT_USER,
                                 ("Software\\velmor\\wcpanel\\AccessControl\\" + std::string(a.list ? "Deny" : "Accept") +
                                  "\\" + it->first).c_str());
          m_.lists[a.list].erase(it);
          handEdited_ = pageStale_ = true;
          break;
        }
        case Action::kHandAccDeny: {
          const std::string card = SelectedCard();
          if (card.empty()) break;
          const std::string key = d_.Selection().driverKey;
          const int v = a.value % 4;
          if (v == 0) {
            wc::reg::HKEY k = nullptr;
            if (wc::reg::RegOpenKeyEx(wc::reg::HKEY_LOCAL_MACHINE, key.c_str(), 0, wc::reg::KEY_ALL_ACCESS, &k) ==
                ERROR_SUCCESS) {
              wc::reg::RegDeleteValue(k, "AccDeny");
              wc::reg::RegCloseKey(k);
            }
            m_.flags[card].second = std::nullopt;
          } else {
            const char* texts[] = {"", "", "0", "1"};
            wc::reg::WriteString(wc::reg::HKEY_LOCAL_MACHINE, key, "AccDeny", texts[v]);
            m_.flags[card].second = texts[v];
          }
          handEdited_ = pageStale_ = true;
          break;
        }
        case Action::kRefuseWrites:
          if (refusing_) refusing_.reset();
          else refusing_ = std::make_unique<RefusingStore>(wc::reg::HKEY_CURRENT_USER);
          break;
        case Action::kCount:
          break;
      }
      t_.loop_.runPending();
      handedOver_ = t_.recorder_->requests.size() > before;
      shownSteps_ += shown;
      handOvers_ += handedOver_;
      applies_ += a.kind == Action::kApply && shown;
      otherCardOpened_ += (a.kind == Action::kReplug || a.kind == Action::kOtherCardReplug) &&
                          !SelectedCard().empty() && SelectedCard() != cardBefore;
      if (handedOver_) handEdited_ = false;
    }

    std::string Check() {
      // The store holds what the model says.
      for (int l = 0; l < 2; ++l) {
        std::map<std::string, std::string> stored;
        for (const auto& [name, text] : Stored(l ? "Deny" : "Accept")) stored[wc::ToLowerAscii(name)] = text;
        if (stored != m_.lists[l]) return std::string("the stored ") + (l ? "Deny" : "Accept") + " list is not the model's";
      }
      const std::string card = SelectedCard();
      if (card.empty()) return "";
      for (const char* name : {"AccEnable", "AccDeny"}) {
        std::string v;
        const bool there = wc::reg::ReadString(wc::reg::HKEY_LOCAL_MACHINE, d_.Selection().driverKey, name, &v) ==
                           ERROR_SUCCESS;
        const auto& want = name[3] == 'E' ? m_.flags[card].first : m_.flags[card].second;
        if (there != want.has_value() || (there && v != *want))
          return wc::Format("\"%s\" of %s is \"%s\", the model's \"%s\"", name, card.c_str(), there ? v.c_str() : "(none)",
                            want ? want->c_str() : "(none)");
      }
      // The access point admits exactly what is stored allows.
      if (!handEdited_) {
        std::set<std::string> allowed;
        const bool on = m_.Enabled(card), deny = m_.Deny(card);
        const std::vector<std::string> list = m_.Addresses(deny ? 0 : 1);
        for (const std::string& st : Stations(card)) {
          const bool listed = std::find(list.begin(), list.end(), st) != list.end();
          if (!on || (deny ? listed : !listed)) allowed.insert(st);
        }
        const std::set<std::string> admitted = t_.Associated(d_);
        ++stationChecks_;
        if (admitted != allowed) return "admitted {" + Join(admitted) + "}, the stored state allows {" + Join(allowed) + "}";
      }
      // The page shows what is stored: its flags unless the user chose others
      // without applying them, and the stored list for the flags it shows.
      if (PageShown() && !tableDirty_ && !pageStale_) {
        CAccessControl& p = *d_.AccessControl();
        const bool pageOn = p.IsDlgButtonChecked(IDC_ACL_ENABLE) == BST_CHECKED;
        const bool pageDeny = p.IsDlgButtonChecked(IDC_ACL_DENY) == BST_CHECKED;
        if (!radiosDirty_) {
          if (pageOn != m_.Enabled(card)) return "the page's Enable is not the stored one";
          if (pageOn && pageDeny != m_.Deny(card)) return "the page's default is not the stored one";
        }
        if (pageOn) {
          const std::vector<std::string> shown = m_.Shown(pageDeny ? 0 : 1);
          for (int i = 0; i < p.m_list.GetItemCount(); ++i) {
            const std::string want = i < static_cast<int>(shown.size()) ? shown[static_cast<std::size_t>(i)] : "";
            if (p.m_list.GetItemText(i, 1) != want)
              return wc::Format("row %d shows \"%s\", the store \"%s\"", i + 1, p.m_list.GetItemText(i, 1).c_str(),
                                want.c_str());
          }
        } else if (p.m_list.GetItemCount() != 0) {
          return "the page shows rows while access control is off";
        }
      }
      return "";
    }

   private:
    bool PageShown() { return d_.AccessControl() && d_.sheet().GetActivePage() == d_.AccessControl(); }
    void Reread() {
      if (PageShown()) radiosDirty_ = tableDirty_ = pageStale_ = false;
    }
    std::string SelectedCard() {
      if (!d_.Adapter()) return "";
      for (const auto& c : t_.sim().cards())
        if (c.driverKey == d_.Selection().driverKey) return c.id;
      return "";
    }
    static std::vector<std::string> Stations(const std::string& card) {
      if (card == "card0") return {kNear, kFar};
      return {kS1, kS2};
    }
    static std::string Join(const std::set<std::string>& s) {
      std::string out;
      for (const auto& x : s) out += (out.empty() ? "" : " ") + x;
      return out;
    }

    // What an Apply of the page as it reads now stores. While the lists' store
    // refuses writes an apply that stores a list stores nothing (the lists go
    // first); one that switches access control off stores only the parameters,
    // which live in the other store.
    void ModelApply(CAccessControl& p) {
      const std::string card = SelectedCard();
      if (card.empty()) return;
      const bool on = p.IsDlgButtonChecked(IDC_ACL_ENABLE) == BST_CHECKED;
      const bool deny = p.IsDlgButtonChecked(IDC_ACL_DENY) == BST_CHECKED;
      if (on && refusing_) return;
      m_.flags[card] = {on ? "1" : "0", deny ? "1" : "0"};
      if (!on) return;
      const int shownList = deny ? 0 : 1, otherList = 1 - shownList;
      std::vector<std::string> shown, other;
      std::vector<std::string> keep;
      bool otherLoaded = false;
      for (int i = 0; i < p.m_list.GetItemCount(); ++i) {
        const std::string a = CellAddress(p.m_list.GetItemText(i, 1));
        if (a.empty()) continue;
        const bool ofShown = (p.m_list.GetItemText(i, 2) == "Accept") == deny;
        if (!ofShown) {
          if (!otherLoaded) {
            otherLoaded = true;
            int readable = 0;
            for (const auto& [name, text] : m_.lists[otherList]) {
              const std::string oa = Address(text);
              if (oa.empty() || ++readable > 128) keep.push_back(text);
              else other.push_back(oa);
            }
          }
          if (std::find(other.begin(), other.end(), a) != other.end()) continue;
          if (other.size() < 128) {
            other.push_back(a);
            continue;
          }
        }
        if (std::find(shown.begin(), shown.end(), a) == shown.end() && shown.size() < 128) shown.push_back(a);
      }
      std::vector<std::string> shownTexts, otherTexts;
      for (const auto& a : shown) shownTexts.push_back(Plain12(a));
      m_.lists[shownList] = Model::Numbered(shownTexts);
      if (otherLoaded) {
        for (const auto& a : other) otherTexts.push_back(Plain12(a));
        otherTexts.insert(otherTexts.end(), keep.begin(), keep.end());
        m_.lists[otherList] = Model::Numbered(otherTexts);
      }
    }
    // What Delete with the row marked removes: the stored entries that hold what the row shows.
    void ModelDelete(CAccessControl& p, int row) {
      if (refusing_ || row >= p.m_list.GetItemCount()) return;
      const int list = p.IsDlgButtonChecked(IDC_ACL_DENY) == BST_CHECKED ? 0 : 1;
      const std::string text = p.m_list.GetItemText(row, 1);
      const std::string a = CellAddress(text);
      const auto& entries = p.ShownEntries();
      const std::string shownName = row < static_cast<int>(entries.size()) ? entries[static_cast<std::size_t>(row)].name : "";
      for (auto it = m_.lists[list].begin(); it != m_.lists[list].end();) {
        const std::string sa = Address(it->second);
        const bool match = !sa.empty() ? !a.empty() && sa == a : it->second == text && (!text.empty() || it->first == shownName);
        it = match ? m_.lists[list].erase(it) : std::next(it);
      }
    }

    AccessControlModel& t_;
    CWcPanelDlg& d_;
    Model m_;
    std::unique_ptr<RefusingStore> refusing_;
    bool radiosDirty_ = false;  // the user chose flags on the page since it last read the store
    bool tableDirty_ = false;   // ... or edited the table
    bool pageStale_ = false;   // the store was edited by hand since the page last read it
    bool handEdited_ = false;  // ... since the program last handed it to the driver
    bool handedOver_ = false;
    int shownSteps_ = 0, handOvers_ = 0, applies_ = 0, stationChecks_ = 0, otherCardOpened_ = 0;
  };
};

}  // namespace acl_model
