#include "platform/ui/filedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#include "platform/ui/msgloop.h"
#include "platform/ui/wnd.h"

namespace wc::ui {

namespace {
SaveFileResponder& Responder() {
  static SaveFileResponder r;
  return r;
}
}  // namespace

void SetSaveFileResponder(SaveFileResponder responder) { Responder() = std::move(responder); }

BOOL GetSaveFileName(CWnd* owner, const std::string& title, const std::string& suggestedName,
                     const std::string& filter, std::string* path) {
  if (Responder()) {
    std::optional<std::string> answer = Responder()(title, suggestedName);
    if (!answer) return FALSE;
    *path = *answer;
    return TRUE;
  }
  // On the virtual clock nobody could answer a real dialog: unanswered, it is cancelled.
  if (uiLoop().isVirtual()) return FALSE;
  QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (dir.isEmpty()) dir = QDir::homePath();
  // Qt's own dialog: the same on every desktop, and it runs inside the program's
  // event loop, so timers and device events go on while it is up.
  const QString chosen = QFileDialog::getSaveFileName(
      owner ? owner->widget() : nullptr, QString::fromStdString(title),
      QDir(dir).filePath(QString::fromStdString(suggestedName)), QString::fromStdString(filter), nullptr,
      QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return FALSE;
  *path = chosen.toStdString();
  return TRUE;
}

}  // namespace wc::ui
