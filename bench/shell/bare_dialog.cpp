// The reference for the start-up benchmark: a bare Qt Widgets program that opens
// one dialog with a few controls and reports that it exists, the way wcpanel
// reports its main window.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QDialog dlg;
  dlg.setWindowTitle("Reference dialog");
  auto* layout = new QVBoxLayout(&dlg);
  layout->addWidget(new QComboBox(&dlg));
  layout->addWidget(new QLabel("Status", &dlg));
  layout->addWidget(new QPushButton("&OK", &dlg));
  // Minimised by default (the offscreen start-up benchmark); BENCH_BARE_SHOW=normal
  // shows it as a window on the desktop.
  const char* show = std::getenv("BENCH_BARE_SHOW");
  const bool normal = show && std::string(show) == "normal";
  QTimer::singleShot(0, [&] {
    if (normal)
      dlg.show();
    else
      dlg.showMinimized();
    if (const char* fd = std::getenv("WCPANEL_READY_FD")) {
      ssize_t n = write(std::atoi(fd), "ready\n", 6);
      (void)n;
    }
  });
  return dlg.exec();
}
