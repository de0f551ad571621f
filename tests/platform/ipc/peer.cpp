// Test peer: joins the instance bus, says "ready", prints every message it
// receives as "got <name>|<wparam>|<lparam>" and exits after the expected number
// of messages (3 when there is no bus, 4 when nothing arrives in time).
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "platform/ipc/InstanceBus.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int expected = argc > 1 ? std::atoi(argv[1]) : 1;
  auto& bus = wc::ipc::InstanceBus::instance();
  if (!bus.connect()) {
    std::printf("nobus\n");
    std::fflush(stdout);
    return 3;
  }
  int seen = 0;
  bus.setReceiver([&](const std::string& name, std::uint64_t w, std::int64_t l) {
    std::printf("got %s|%llu|%lld\n", name.c_str(), static_cast<unsigned long long>(w), static_cast<long long>(l));
    std::fflush(stdout);
    if (++seen >= expected) app.exit(0);
  });
  if (!bus.flush()) return 5;
  std::printf("ready\n");
  std::fflush(stdout);
  QTimer::singleShot(3000, &app, [&] { app.exit(4); });
  int rc = app.exec();
  bus.disconnect();
  return rc;
}
