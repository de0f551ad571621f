#include "profiles/ConfigDialogKeeper.h"

#include <algorithm>

CConfigDialogKeeper::Use::Use(CConfigDialogKeeper& keeper, CConfigurationDlg* dlg) : keeper_(keeper), dlg_(dlg) {
  keeper_.Mark(dlg_);
}

CConfigDialogKeeper::Use::~Use() { keeper_.Unmark(dlg_); }

CConfigDialogKeeper::Lease::Lease(CConfigDialogKeeper& keeper, Holder holder, CWlanAdapter* adapter, int first,
                                  int last, CWnd* mainWnd)
    : keeper_(keeper) {
  keeper_.DropFinished();
  auto dlg = std::make_unique<CConfigurationDlg>(adapter, first, last);
  dlg->m_pMainWnd = mainWnd;
  dlg_ = dlg.get();
  handle_ = dlg_;
  keeper_.editors_.push_back({std::move(dlg), holder, false});
  keeper_.Mark(dlg_);
}

CConfigDialogKeeper::Lease::~Lease() {
  keeper_.Unmark(dlg_);
  // Gone already when the keeper was cleared meanwhile.
  if (handle_.get()) keeper_.DropFinished();
}

bool CConfigDialogKeeper::Lease::Keep() {
  Editor* self = keeper_.FindEditor(handle_.get());
  if (!self || !self->dlg->m_pAdapter) return false;
  const Holder holder = self->holder;
  for (Editor& e : keeper_.editors_)
    if (e.holder == holder) e.waiting = false;
  self->waiting = true;
  keeper_.DropFinished();
  return true;
}

CConfigDialogKeeper::~CConfigDialogKeeper() { Clear(); }

void CConfigDialogKeeper::Mark(const CConfigurationDlg* dlg) { inUse_.push_back(dlg); }

void CConfigDialogKeeper::Unmark(const CConfigurationDlg* dlg) {
  if (auto it = std::find(inUse_.rbegin(), inUse_.rend(), dlg); it != inUse_.rend()) inUse_.erase(std::next(it).base());
}

bool CConfigDialogKeeper::InUse(const CConfigurationDlg* dlg) const {
  return dlg && (dlg->IsModal() || std::find(inUse_.begin(), inUse_.end(), dlg) != inUse_.end());
}

CConfigDialogKeeper::Editor* CConfigDialogKeeper::FindEditor(const CConfigurationDlg* dlg) {
  if (!dlg) return nullptr;
  auto it = std::find_if(editors_.begin(), editors_.end(), [dlg](const Editor& e) { return e.dlg.get() == dlg; });
  return it == editors_.end() ? nullptr : &*it;
}

bool CConfigDialogKeeper::Holds(const CConfigurationDlg* dlg) const {
  if (!dlg) return false;
  const std::vector<CConfigurationDlg*> all = Kept();
  return std::find(all.begin(), all.end(), dlg) != all.end();
}

void CConfigDialogKeeper::RetireOrDelete(std::unique_ptr<CConfigurationDlg> dlg) {
  if (!dlg || !InUse(dlg.get())) return;
  // Running, or a connection is being carried out through it: it goes once that is done.
  dlg->m_pAdapter = nullptr;
  retired_.push_back(std::move(dlg));
}

void CConfigDialogKeeper::DropFinished() {
  // Moved out first: a dialog's destructor must not find the lists half changed.
  std::vector<std::unique_ptr<CConfigurationDlg>> done;
  for (auto& d : retired_)
    if (!InUse(d.get())) done.push_back(std::move(d));
  std::erase(retired_, nullptr);
  for (Editor& e : editors_)
    if (!e.waiting && !InUse(e.dlg.get())) done.push_back(std::move(e.dlg));
  std::erase_if(editors_, [](const Editor& e) { return !e.dlg; });
}

CConfigurationDlg* CConfigDialogKeeper::Replace(Page page, CWlanAdapter* adapter, int first, int last,
                                                CWnd* mainWnd) {
  DropFinished();
  if (owned_[page]) RetireOrDelete(std::move(owned_[page]));
  owned_[page] = std::make_unique<CConfigurationDlg>(adapter, first, last);
  owned_[page]->m_pMainWnd = mainWnd;
  return owned_[page].get();
}

CConfigurationDlg* CConfigDialogKeeper::Release(Page page, CConfigurationDlg* slot, int result) {
  if (slot && slot->IsModal()) {
    // Still running: it ends now and goes at the next selection (its page reads
    // it once its run returns).
    slot->EndDialog(result);
    return slot;
  }
  if (owned_[page]) RetireOrDelete(std::move(owned_[page]));
  return nullptr;
}

void CConfigDialogKeeper::ForgetAdapter(const CWlanAdapter* adapter) {
  if (!adapter) return;
  for (CConfigurationDlg* d : Kept())
    if (d->m_pAdapter == adapter) d->m_pAdapter = nullptr;
  for (Editor& e : editors_)
    if (!e.dlg->m_pAdapter) e.waiting = false;
}

bool CConfigDialogKeeper::ReleaseEditor(const CConfigurationDlg* dlg) {
  Editor* e = FindEditor(dlg);
  if (!e) return false;
  e->waiting = false;
  DropFinished();
  return true;
}

bool CConfigDialogKeeper::ReleaseEditor(const CConfigurationDlg* dlg, Holder holder) {
  const Editor* e = FindEditor(dlg);
  return e && e->holder == holder && ReleaseEditor(dlg);
}

std::size_t CConfigDialogKeeper::KeptEditors(Holder holder) const {
  return static_cast<std::size_t>(std::count_if(editors_.begin(), editors_.end(), [&](const Editor& e) {
    return e.holder == holder && !InUse(e.dlg.get());
  }));
}

std::vector<CConfigurationDlg*> CConfigDialogKeeper::Kept() const {
  std::vector<CConfigurationDlg*> out;
  for (const auto& d : owned_)
    if (d) out.push_back(d.get());
  for (const Editor& e : editors_) out.push_back(e.dlg.get());
  for (const auto& d : retired_) out.push_back(d.get());
  return out;
}

void CConfigDialogKeeper::Clear() {
  std::vector<std::unique_ptr<CConfigurationDlg>> done;
  for (auto& d : retired_) done.push_back(std::move(d));
  for (Editor& e : editors_) done.push_back(std::move(e.dlg));
  for (auto& d : owned_) done.push_back(std::move(d));
  retired_.clear();
  editors_.clear();
}
