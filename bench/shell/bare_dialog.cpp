// The reference for the start-up and idle benchmarks: a bare Qt Widgets program
// that opens one dialog with a few controls and reports that it exists, the way
// wcpanel reports its main window.
//
//   bench_bare_dialog [--tray]
//
// The dialog is shown minimised unless BENCH_BARE_SHOW=normal (the desktop
// benchmarks). --tray first puts an icon in the notification area before the
// window maps: a reference for what the tray alone costs a program that does so.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bool tray = false;
  for (int i = 1; i < argc; ++i) tray = tray || std::strcmp(argv[i], "--tray") == 0;
  std::unique_ptr<QSystemTrayIcon> icon;
  if (tray) {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::darkBlue);
    icon = std::make_unique<QSystemTrayIcon>(QIcon(QPixmap::fromImage(img)));
    icon->setToolTip("Reference");
    icon->show();
  }
  QDialog dlg;
  dlg.setWindowTitle("Reference dialog");
  auto* layout = new QVBoxLayout(&dlg);
  layout->addWidget(new QComboBox(&dlg));
  layout->addWidget(new QLabel("Status", &dlg));
  layout->addWidget(new QPushButton("&OK", &dlg));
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
