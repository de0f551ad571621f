// The message-box service. Every message the program shows goes through here, so
// that the window toolkit shows it as a real modal box and tests see each text,
// icon and button set exactly (and answer it with a scripted button).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

namespace wc::ui {

enum : UINT {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_TYPEMASK = 0xF,
  MB_ICONHAND = 0x10,
  MB_ICONSTOP = MB_ICONHAND,
  MB_ICONERROR = MB_ICONHAND,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONWARNING = MB_ICONEXCLAMATION,
  MB_ICONASTERISK = 0x40,
  MB_ICONINFORMATION = MB_ICONASTERISK,
  MB_ICONMASK = 0xF0,
};

enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

struct MessageBoxRequest {
  std::string text;
  std::string caption;  // empty: the application's title
  UINT type = MB_OK;
};

// Shows one box modally and returns the button pressed.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Installs the handler (the window toolkit's, or a test's); returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Shows a box through the installed handler. Without one, the text goes to
// standard error and the default button (the first of the set) is the answer.
int AfxMessageBox(const std::string& text, UINT type = MB_OK);
int MessageBox(const std::string& text, const std::string& caption, UINT type = MB_OK);

// Records every box shown while it lives and answers from a script (the default
// answer is the set's first button). Installs itself; restores the previous handler.
//
// A real box runs the message loop until the user answers, so timers fire, posted
// messages and device events arrive, and further boxes may open on top while it is
// up. WhileOpen reproduces that: its function runs while each box is up, before the
// box is answered; a test lets virtual time pass there (VirtualLoop::runWhileOpen).
// Without it a box is answered at once and nothing runs meanwhile.
class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  // Answers the next boxes in order (from the next box shown, whatever was shown
  // before); after the script runs out, the default answer.
  void Answer(std::vector<int> buttons) {
    script_ = std::move(buttons);
    next_ = 0;
  }
  // Runs while each box is up (boxes opened meanwhile run it too: a function that
  // should act once per outer box checks open()). Each box's answer is taken from
  // the script when the box opens, so boxes are answered in the order they opened.
  void WhileOpen(std::function<void(const MessageBoxRequest&)> fn) { whileOpen_ = std::move(fn); }
  const std::vector<MessageBoxRequest>& shown() const { return shown_; }
  std::vector<std::string> texts() const;
  void clear() { shown_.clear(); }
  // Boxes up at this moment, and the most that were up at once (a box that opened
  // while another was waiting for its answer makes two).
  int open() const { return open_; }
  int mostOpenAtOnce() const { return mostOpen_; }

 private:
  int show(const MessageBoxRequest& r);

  MessageBoxHandler previous_;
  std::vector<MessageBoxRequest> shown_;
  std::vector<int> script_;
  std::size_t next_ = 0;  // the script's answer for the next box
  std::function<void(const MessageBoxRequest&)> whileOpen_;
  int open_ = 0;
  int mostOpen_ = 0;
};

// Ending every modal run (the program is asked to end).
// Every message box up is answered as if closed, every modal dialog running ends
// with IDCANCEL, and a box or dialog opened from then on does the same at once, so
// that whatever runs a modal loop returns to the code around it.
// ResumeModalRuns() undoes it (tests that go on in the same process).
void EndAllModalRuns();
bool AllModalRunsEnding();
void ResumeModalRuns();
// What a running box or dialog does when EndAllModalRuns() is called; an id for removal.
int AddModalEnder(std::function<void()> end);
void RemoveModalEnder(int id);

// First button of a button set (what Enter would press).
int DefaultButton(UINT type);
// The answer of a box closed without a button: Cancel where the set has it, No in
// Yes/No, Abort in Abort/Retry/Ignore, else OK. Boxes shown while every modal run
// ends (EndAllModalRuns, platform/ui/msgloop.h) answer this at once.
int ClosedAnswer(UINT type);

}  // namespace wc::ui
