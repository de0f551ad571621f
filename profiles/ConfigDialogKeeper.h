// The one owner of the Configuration dialogs the program makes: the Status and
// Site Survey pages' dialogs (a new one for each at every card selection), the
// editors the Site Survey page runs or applies, the tray's apply, and the dialogs
// retired while still in use. Whoever else reaches a dialog (the pages, timer 257)
// holds a CConfigDlgHandle, which reads empty once the keeper deleted it.
//
// "In use" is a guard: a modal run, a Use (a connection carried out through the
// dialog) or a Lease (an editor being made, run or applied). A dialog in use is
// never deleted; when it can no longer serve (its card went, it was replaced) it
// loses its adapter and goes as soon as it is no longer in use.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/toolkit.h"
#include "profiles/ConfigurationDlg.h"

class CWlanAdapter;

class CConfigDialogKeeper {
 public:
  enum Page : int { kStatusPage = 0, kSurveyPage = 1 };
  // Who asked for an editor.
  enum class Holder { kSiteSurvey, kTray };

  // Marks dlg in use for its lifetime (a connection carried out through it).
  class Use {
   public:
    Use(CConfigDialogKeeper& keeper, CConfigurationDlg* dlg);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    CConfigDialogKeeper& keeper_;
    CConfigurationDlg* dlg_;
  };

  // A new editor for one run or one apply, in use while the lease lives. When the
  // lease ends the editor goes, unless it was kept for a connection and the main
  // window has not yet applied it.
  class Lease {
   public:
    Lease(CConfigDialogKeeper& keeper, Holder holder, CWlanAdapter* adapter, int first, int last, CWnd* mainWnd);
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    CConfigurationDlg* get() const { return handle_.get(); }
    CConfigurationDlg* operator->() const { return handle_.get(); }
    CConfigurationDlg& operator*() const { return *handle_.get(); }
    // The editor asked the main window to connect with it (timer 257 applies it
    // later): it stays after the lease until the main window released it
    // (ReleaseEditor) or its card went. The holder's editor kept before goes: the
    // main window now waits for this one. Nothing is kept for a card that went
    // (FALSE then).
    bool Keep();

   private:
    CConfigDialogKeeper& keeper_;
    CConfigurationDlg* dlg_;
    CConfigDlgHandle handle_;
  };

  CConfigDialogKeeper() = default;
  ~CConfigDialogKeeper();
  CConfigDialogKeeper(const CConfigDialogKeeper&) = delete;
  CConfigDialogKeeper& operator=(const CConfigDialogKeeper&) = delete;

  // A dialog in use: its modal run goes on, or a Use or Lease holds it.
  bool InUse(const CConfigurationDlg* dlg) const;
  // dlg is one of the keeper's (a page's, an editor, a retired one).
  bool Holds(const CConfigurationDlg* dlg) const;
  // The page's own dialog (none before the first selection and after a close).
  CConfigurationDlg* Owned(Page page) const { return owned_[page].get(); }

  // A new dialog for the page, for adapter and the channel range; the page's
  // previous one is retired while in use, deleted otherwise. An editor running in
  // the page's place stays its holder's. Dialogs no longer in use go first.
  CConfigurationDlg* Replace(Page page, CWlanAdapter* adapter, int first, int last, CWnd* mainWnd);
  // The card closed. slot is what the page shows (its dialog, or an editor running
  // in its place): a running one ends with result and is returned (the page reads
  // it until its run returns; the page's own dialog then stays too). Otherwise the
  // page's dialog is retired or deleted and nullptr is returned.
  CConfigurationDlg* Release(Page page, CConfigurationDlg* slot, int result);
  // The adapter object goes: every dialog made for it loses it, and no editor of
  // it waits any longer for a connection (those not in use go at the next change).
  void ForgetAdapter(const CWlanAdapter* adapter);
  // The main window has applied editor dlg (or no longer can): it goes once no
  // longer in use. FALSE when dlg is no editor of the keeper (of holder, if given).
  bool ReleaseEditor(const CConfigurationDlg* dlg);
  bool ReleaseEditor(const CConfigurationDlg* dlg, Holder holder);
  // The holder's editors outside their lease: kept for a connection, or waiting
  // to go.
  std::size_t KeptEditors(Holder holder) const;
  // Every dialog the keeper holds, the editors and the retired ones included.
  std::vector<CConfigurationDlg*> Kept() const;
  // Deletes everything (the owner's end).
  void Clear();

 private:
  struct Editor {
    std::unique_ptr<CConfigurationDlg> dlg;
    Holder holder;
    // Kept for a connection the main window applies later.
    bool waiting = false;
  };

  void Mark(const CConfigurationDlg* dlg);
  void Unmark(const CConfigurationDlg* dlg);
  Editor* FindEditor(const CConfigurationDlg* dlg);
  void RetireOrDelete(std::unique_ptr<CConfigurationDlg> dlg);
  // Deletes the retired dialogs and the editors no longer in use nor waiting.
  void DropFinished();

  std::unique_ptr<CConfigurationDlg> owned_[2];
  std::vector<Editor> editors_;
  std::vector<std::unique_ptr<CConfigurationDlg>> retired_;
  std::vector<const CConfigurationDlg*> inUse_;
};
