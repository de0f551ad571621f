#include "shell/ConfigDialogKeeper.h"

#include <algorithm>

CConfigDialogKeeper::Use::Use(CConfigDialogKeeper& keeper, CConfigurationDlg* dlg) : keeper_(keeper), dlg_(dlg) {
  keeper_.inUse_.push_back(dlg_);
}

CConfigDialogKeeper::Use::~Use() {
  auto& v = keeper_.inUse_;
  if (auto it = std::find(v.rbegin(), v.rend(), dlg_); it != v.rend()) v.erase(std::next(it).base());
}

CConfigDialogKeeper::~CConfigDialogKeeper() { Clear(); }

bool CConfigDialogKeeper::InUse(const CConfigurationDlg* dlg) const {
  return dlg && (dlg->IsModal() || std::find(inUse_.begin(), inUse_.end(), dlg) != inUse_.end());
}

std::unique_ptr<CConfigurationDlg> CConfigDialogKeeper::Take(Page page, CConfigurationDlg* slot) {
  if (slot == owned_[page].get()) return std::move(owned_[page]);
  // A Site Survey editor that runs in place of the page's dialog: the page lets
  // go of it once its run returns and finds its slot changed.
  return std::unique_ptr<CConfigurationDlg>(slot);
}

void CConfigDialogKeeper::RetireOrDelete(std::unique_ptr<CConfigurationDlg> dlg) {
  if (!dlg || !InUse(dlg.get())) return;
  // Running, or a connection is being carried out through it: it goes once that is done.
  dlg->m_pAdapter = nullptr;
  retired_.push_back(std::move(dlg));
}

void CConfigDialogKeeper::DropFinished() {
  std::erase_if(retired_, [this](const std::unique_ptr<CConfigurationDlg>& d) { return !InUse(d.get()); });
}

CConfigurationDlg* CConfigDialogKeeper::Replace(Page page, CConfigurationDlg* slot, CWlanAdapter* adapter, int first,
                                                int last, CWnd* mainWnd) {
  DropFinished();
  if (slot) RetireOrDelete(Take(page, slot));
  // The page's own dialog, when a Site Survey editor ran in its place, goes too.
  if (owned_[page]) RetireOrDelete(std::move(owned_[page]));
  owned_[page] = std::make_unique<CConfigurationDlg>(adapter, first, last);
  owned_[page]->m_pMainWnd = mainWnd;
  return owned_[page].get();
}

CConfigurationDlg* CConfigDialogKeeper::Release(Page page, CConfigurationDlg* slot, int result) {
  if (!slot) return nullptr;
  if (slot->IsModal()) {
    // Still running: it ends now and goes at the next selection (its page reads
    // it once its run returns).
    slot->EndDialog(result);
    return slot;
  }
  RetireOrDelete(Take(page, slot));
  return nullptr;
}

std::vector<CConfigurationDlg*> CConfigDialogKeeper::Kept() const {
  std::vector<CConfigurationDlg*> out;
  for (const auto& d : owned_)
    if (d) out.push_back(d.get());
  for (const auto& d : retired_) out.push_back(d.get());
  return out;
}

void CConfigDialogKeeper::Clear() {
  retired_.clear();
  for (auto& d : owned_) d.reset();
}
