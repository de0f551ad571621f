// Dialogs built from templates, data exchange between controls and members, and
// the property sheet with its lazily created pages.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/resource.h"
#include "platform/ui/wnd.h"

namespace wc::ui {

class CDataExchange;

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr);
  ~CDialog() override;

  // Runs the dialog modally; returns the EndDialog result, or -1 when the dialog
  // could not be created (a missing or broken template is reported by a message).
  // The dialog is shown after OnInitDialog unless OnInitDialog showed it, or hid it
  // with ShowWindow(SW_HIDE): then it runs hidden until shown.
  virtual INT_PTR DoModal();
  // Creates the dialog modelessly (pages, embedded dialogs): a child of parent when
  // the template has WS_CHILD, otherwise a top-level window.
  BOOL Create(UINT templateId, CWnd* parent = nullptr);
  void EndDialog(int result);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange* dx);
  // TRUE: controls to members (validating); FALSE: members to controls.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  UINT GetTemplateId() const { return m_nIDTemplate; }
  const DialogTemplate* GetTemplate() const;
  bool IsModal() const { return modal_ != nullptr; }
  DialogBaseUnits GetBaseUnits() const { return base_; }
  // The id of the default push button (DM_GETDEFID), 0 when there is none.
  UINT GetDefID() const;
  void SetDefID(UINT id);
  // Presses a button as the user would (BN_CLICKED from the control).
  void PressButton(int id);
  void GotoDlgCtrl(CWnd* ctl);
  // The control with WS_TABSTOP (enabled and shown) after ctl in tab order, or
  // before it with previous, wrapping around; from the start (or end) when ctl is
  // null. Null when the dialog has none.
  CWnd* GetNextDlgTabItem(CWnd* ctl, BOOL previous = FALSE) const;
  // Moves the focus to the next or previous control with WS_TABSTOP.
  void NextDlgCtrl();
  void PrevDlgCtrl();

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  UINT m_nIDTemplate = 0;
  CWnd* m_pParentWnd = nullptr;

  // Builds the window and its controls from the template (shared by DoModal and
  // Create). Returns false with *error set when the template is missing or broken.
  bool buildFromTemplate(QWidget* parentWidget, bool child, std::string* error);

 private:
  ModalRun* modal_ = nullptr;
  DialogBaseUnits base_;
  UINT defId_ = 0;
};

// Data exchange: DoDataExchange runs once per UpdateData with one of these.
class CDataExchange {
 public:
  CDataExchange(CWnd* dlg, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlg) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  // The control with that id; a missing control is a programming error reported
  // by a message and fails the exchange.
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Ends the exchange: focuses the last prepared control, UpdateData returns FALSE.
  [[noreturn]] void Fail();
  // The control prepared last (DDV_ functions apply to it).
  HWND lastControl() const { return lastCtrl_; }

 private:
  HWND lastCtrl_ = 0;
  bool lastIsEdit_ = false;
};

void DDX_Text(CDataExchange* dx, int id, std::string& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Text(CDataExchange* dx, int id, unsigned long& value);
void DDX_Text(CDataExchange* dx, int id, short& value);
void DDX_Text(CDataExchange* dx, int id, BYTE& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, std::string& value);
// The index of the checked button in the group that starts at id, -1 when none.
void DDX_Radio(CDataExchange* dx, int id, int& index);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDV_MaxChars(CDataExchange* dx, const std::string& value, int maxChars);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minVal, UINT maxVal);

class CPropertySheet;

class CPropertyPage : public CDialog {
 public:
  explicit CPropertyPage(UINT templateId = 0, UINT captionId = 0);
  // Called when the page becomes the active one (after it is created); FALSE keeps
  // it from being shown when another page was active (that page comes back and
  // SetActivePage returns FALSE).
  virtual BOOL OnSetActive();
  // Called before another page becomes active; FALSE keeps this one (the default
  // validates the page with UpdateData).
  virtual BOOL OnKillActive();
  void OnOK() override {}
  void OnCancel() override {}
  CPropertySheet* GetSheet() const { return sheet_; }
  // The tab's title: the caption string id given at construction, else the template caption.
  std::string GetTitle() const;
  void SetModified(BOOL changed = TRUE) { modified_ = changed != FALSE; }

 private:
  friend class CPropertySheet;
  CPropertySheet* sheet_ = nullptr;
  UINT captionId_ = 0;
  bool firstSetActive_ = true;
  bool modified_ = false;
};

// A tab strip over pages. Pages are created when first shown; removing a page
// destroys its window (the object stays with its owner).
class CPropertySheet : public CWnd {
 public:
  explicit CPropertySheet(const std::string& caption = "", CWnd* parent = nullptr, UINT selectPage = 0);
  ~CPropertySheet() override;

  void AddPage(CPropertyPage* page);
  void InsertPage(int index, CPropertyPage* page);
  void RemovePage(CPropertyPage* page);
  void RemovePage(int index);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CPropertyPage* GetPage(int index) const;
  int GetPageIndex(const CPropertyPage* page) const;  // -1 when not in the sheet
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CPropertyPage* page);
  // FALSE: one row of tabs with scroll arrows; TRUE: several rows where the
  // toolkit can (Qt's tab bar keeps one row and scrolls).
  void EnableStackedTabs(BOOL stacked) { stacked_ = stacked != FALSE; }
  // Creates the sheet as a child window of parent (style WS_CHILD | WS_VISIBLE ...).
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE, DWORD exStyle = 0);
  BOOL DestroyWindow() override;

 private:
  void addTab(int index, CPropertyPage* page);
  // Shows the page and calls its OnSetActive; false when it refused or could not be made.
  bool showPage(int index);
  // Activates the page after the active one let go; the active page comes back when
  // the new one refuses.
  bool changeTo(int index);
  void userSelected(int index);
  bool ensureCreated(CPropertyPage* page);
  void fitToPages();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<CPropertyPage*> pages_;
  int active_ = -1;
  bool stacked_ = true;
  UINT selectPage_ = 0;
  std::string caption_;
};

}  // namespace wc::ui
