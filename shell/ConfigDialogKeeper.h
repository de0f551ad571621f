// The one owner of the Configuration dialogs the main window makes for its Status
// and Site Survey pages. At every card selection each page gets a new dialog; a
// dialog still in use then (its modal run goes on, or a connection is carried out
// through it) is retired and deleted once it no longer is. Pages and timer 257
// hold CConfigDlgHandle, which reads empty once the keeper deleted the dialog.
// "In use" by a connection is a guard object (Use) for the time of the work.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/toolkit.h"
#include "profiles/ConfigurationDlg.h"

class CWlanAdapter;


class CConfigDialogKeeper {
 public:
  enum Page : int { kStatusPage = 0, kSurveyPage = 1 };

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

  CConfigDialogKeeper() = default;
  ~CConfigDialogKeeper();
  CConfigDialogKeeper(const CConfigDialogKeeper&) = delete;
  CConfigDialogKeeper& operator=(const CConfigDialogKeeper&) = delete;

  // A dialog still in use: its modal run goes on, or a Use holds it.
  bool InUse(const CConfigurationDlg* dlg) const;
  // The page's own dialog (none before the first selection and after a close).
  CConfigurationDlg* Owned(Page page) const { return owned_[page].get(); }

  // A new dialog for the page, for adapter and the channel range. What the
  // page's slot held (its dialog, or a Site Survey editor running in its place,
  // which the keeper then takes over) and the page's previous dialog are retired
  // while in use, deleted otherwise. Retired dialogs no longer in use go first.
  CConfigurationDlg* Replace(Page page, CConfigurationDlg* slot, CWlanAdapter* adapter, int first, int last,
                             CWnd* mainWnd);
  // The card closed: a running dialog in the slot ends with result and stays
  // (returned, the slot keeps it until its run returns); any other is retired
  // or deleted and nullptr is returned.
  CConfigurationDlg* Release(Page page, CConfigurationDlg* slot, int result);
  // Every dialog the keeper holds, the retired ones included.
  std::vector<CConfigurationDlg*> Kept() const;
  // Deletes everything (the main window's end).
  void Clear();

 private:
  std::unique_ptr<CConfigurationDlg> Take(Page page, CConfigurationDlg* slot);
  void RetireOrDelete(std::unique_ptr<CConfigurationDlg> dlg);
  void DropFinished();

  std::unique_ptr<CConfigurationDlg> owned_[2];
  std::vector<std::unique_ptr<CConfigurationDlg>> retired_;
  std::vector<const CConfigurationDlg*> inUse_;
};
