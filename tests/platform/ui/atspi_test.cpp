// A smoke test over the real accessibility bus: a dialog of the toolkit as a
// screen reader reads it over AT-SPI (at-spi2-core's bus, Qt's bridge). The combo
// box is labelled by its label, the radio buttons are radio buttons, and the
// radio button's action clicks it. The whole tree is walked in-process by
// pages_accessibility_test; this checks that the bus shows the same.
// Runs on a private session bus (dbus-run-session) and the X display; skipped
// without them or without at-spi2-core.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/platform/ui/ui_fixture.h"

using namespace wc::ui;

namespace {

// Shows a dialog and reads it back over the accessibility bus from the same process, which is
// therefore both client and server. SetUp asks the session bus for the accessibility bus's address
// and opens a second, named connection to it. FindWindow walks from the registry through the
// applications to the window, and the test then reads the window's children and sends an action.
// All requests pass through Call, which waits in a nested event loop so that the process can
// answer its own requests meanwhile.
constexpr UINT kForm = 9290;
constexpr int IDC_MODE = 1001, IDC_KEY1 = 1002, IDC_KEY2 = 1003;
// AT-SPI's numbers (atspi-constants.h).
constexpr unsigned kRoleComboBox = 11, kRoleLabel = 29, kRoleRadioButton = 44;
constexpr unsigned kRelationLabelledBy = 2;

// An object on the bus. Both parts are needed to address it, since a path is unique only within
// the service that exports it.
struct Ref {
  QString service;
  QString path;
};

// A call made while this process keeps serving the bus (its own tree answers).
std::optional<QDBusMessage> Call(QDBusConnection& bus, const Ref& at, const QString& iface, const QString& method,
                                 const QList<QVariant>& args = {}) {
  QDBusMessage m = QDBusMessage::createMethodCall(at.service, at.path, iface, method);
  m.setArguments(args);
  // The call gives up by itself after 5000 ms; the 6000 ms timer below is only a backstop, so a
  // slow peer normally ends as an error reply rather than by the timer.
  QDBusPendingCall pending = bus.asyncCall(m, 5000);
  QDBusPendingCallWatcher watcher(pending);
  QEventLoop wait;
  QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &wait, &QEventLoop::quit);
  QTimer::singleShot(6000, &wait, &QEventLoop::quit);
  // The loop is skipped when the reply is already there. Otherwise it runs until the watcher or
  // the timer quits it, and bus traffic is served in between.
  if (!pending.isFinished()) wait.exec();
  // A timeout and an error reply look the same to callers: no message.
  if (!pending.isFinished() || pending.isError()) return std::nullopt;
  return pending.reply();
}

// An array of (service, object path) references, read from where arg stands.
std::vector<Ref> ReadRefs(const QDBusArgument& arg) {
  // Reading moves arg forward, and it is left just past the array, so a caller that is inside a
  // larger structure can carry on from there.
  std::vector<Ref> out;
  arg.beginArray();
  while (!arg.atEnd()) {
    Ref r;
    // The path has its own D-Bus type and is not read as a string, hence the step through
    // QDBusObjectPath.
    QDBusObjectPath p;
    arg.beginStructure();
    arg >> r.service >> p;
    arg.endStructure();
    r.path = p.path();
    out.push_back(r);
  }
  arg.endArray();
  return out;
}

std::vector<Ref> Children(QDBusConnection& bus, const Ref& at) {
  auto reply = Call(bus, at, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
  // A failed call gives an empty list, the same as an object without children; FindWindow relies
  // on this to simply try again.
  if (!reply || reply->arguments().isEmpty()) return {};
  return ReadRefs(reply->arguments().first().value<QDBusArgument>());
}

QString Name(QDBusConnection& bus, const Ref& at) {
  auto reply = Call(bus, at, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                    {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
  if (!reply || reply->arguments().isEmpty()) return {};
  // Properties.Get wraps its value in a variant, which has to be opened before it can be read as a
  // string.
  return reply->arguments().first().value<QDBusVariant>().variant().toString();
}

unsigned Role(QDBusConnection& bus, const Ref& at) {
  auto reply = Call(bus, at, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRole"));
  // 0 stands for a failed call; it equals none of the role constants compared in the test.
  return reply && !reply->arguments().isEmpty() ? reply->arguments().first().toUInt() : 0;
}

// The objects at.path labels or is labelled by, by relation type.
std::vector<std::pair<unsigned, Ref>> Relations(QDBusConnection& bus, const Ref& at) {
  // Flattened to one entry per target: a relation of type 2 with two targets gives two pairs, both
  // with type 2.
  std::vector<std::pair<unsigned, Ref>> out;
  auto reply = Call(bus, at, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRelationSet"));
  if (!reply || reply->arguments().isEmpty()) return out;
  // Kept const so that the reading overload of beginStructure is chosen; the non-const one is for
  // writing.
  const QDBusArgument arg = reply->arguments().first().value<QDBusArgument>();
  arg.beginArray();
  while (!arg.atEnd()) {
    unsigned type = 0;
    arg.beginStructure();
    arg >> type;
    // ReadRefs consumes the inner array right after the type, which leaves arg at the end of the
    // structure for endStructure.
    for (const Ref& r : ReadRefs(arg)) out.emplace_back(type, r);
    arg.endStructure();
  }
  arg.endArray();
  return out;
}

class Form : public CDialog {
 public:
  Form() : CDialog(kForm) { ON_BN_CLICKED(IDC_KEY2, &Form::OnKey2); }
  void OnKey2() { ++clicks; }
  int clicks = 0;
};

class AtspiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty DISPLAY counts as none.
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    if (!QCoreApplication::instance()) {
      // Both variables must be set before the application object exists, because Qt reads the
      // platform when it is constructed. With an application already running they would come too
      // late, and the platform check below decides instead.
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      // What a running screen reader turns on through the bus's status.
      setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
      EnsureQtApplication();
    }
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "not on the xcb platform";
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) GTEST_SKIP() << "no session bus";
    // Looks among the names the session bus can start, not those running, since the call to
    // GetAddress below starts the service if needed.
    if (!session.interface()->activatableServiceNames().value().contains(QStringLiteral("org.a11y.Bus")))
      GTEST_SKIP() << "no accessibility bus (at-spi2-core is not installed)";
    auto address = Call(session, {QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus")},
                        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    ASSERT_TRUE(address && !address->arguments().isEmpty()) << "the accessibility bus gave no address";
    // The connection is named so that TearDown can drop it by that name.
    a11y_ = QDBusConnection::connectToBus(address->arguments().first().toString(), QStringLiteral("atspi-reader"));
    ASSERT_TRUE(a11y_->isConnected());
    InstallLoop(&loop_);
    Resources::instance().addDialog(MakeTemplate(kForm, {
        {ControlKind::Static, -1, "Mode:", 5, 5, 40, 8},
        {ControlKind::ComboBox, IDC_MODE, "", 50, 5, 100, 40, CBS_DROPDOWNLIST},
        {ControlKind::Button, IDC_KEY1, "Key 1", 5, 24, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP},
        {ControlKind::Button, IDC_KEY2, "Key 2", 50, 24, 40, 10, BS_AUTORADIOBUTTON},
    }));
  }
  void TearDown() override {
    // googletest runs TearDown even when SetUp skipped or failed, so the connection may never have
    // been opened.
    if (a11y_) QDBusConnection::disconnectFromBus(QStringLiteral("atspi-reader"));
    InstallLoop(nullptr);
  }

  // The program's window named caption, as the registry lists the program.
  std::optional<Ref> FindWindow(const QString& caption) {
    const Ref registry{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    // The window may take a while to be registered. 50 tries with pauses of 100 ms give about 5
    // seconds, plus the time the calls take.
    for (int attempt = 0; attempt < 50; ++attempt) {
      for (const Ref& app : Children(*a11y_, registry)) {
        for (const Ref& w : Children(*a11y_, app))
          if (Name(*a11y_, w) == caption) return w;
      }
      // The pause runs an event loop instead of sleeping, so this process can register and answer
      // in the meantime.
      QEventLoop wait;
      QTimer::singleShot(100, &wait, &QEventLoop::quit);
      wait.exec();
    }
    return std::nullopt;
  }

  QtLoop loop_;
  // Optional because a QDBusConnection has no default constructor and exists here only once SetUp
  // has an address.
  std::optional<QDBusConnection> a11y_;
};

TEST_F(AtspiTest, AScreenReaderReadsRolesLabelsAndClicksOverTheBus) {
  Form dlg;
  ASSERT_TRUE(dlg.Create(kForm));
  dlg.ShowWindow(SW_SHOW);
  const std::optional<Ref> window = FindWindow(QStringLiteral("Test 9290"));
  ASSERT_TRUE(window) << "the window never appeared on the accessibility bus";
  std::optional<Ref> combo, key2, label;
  // The ids are not used on the bus side; controls are recognised by role and, where there are
  // several of a kind, by name.
  for (const Ref& c : Children(*a11y_, *window)) {
    const unsigned role = Role(*a11y_, c);
    const QString name = Name(*a11y_, c);
    if (role == kRoleComboBox) combo = c;
    if (role == kRoleRadioButton && name == QStringLiteral("Key 2")) key2 = c;
    if (role == kRoleLabel && name == QStringLiteral("Mode")) label = c;
  }
  ASSERT_TRUE(combo) << "no combo box";
  ASSERT_TRUE(key2) << "no radio button \"Key 2\"";
  ASSERT_TRUE(label) << "no label \"Mode\"";
  bool labelled = false;
  // Comparing paths is enough, as both objects belong to this one application.
  for (const auto& [type, target] : Relations(*a11y_, *combo))
    if (type == kRelationLabelledBy && target.path == label->path) labelled = true;
  EXPECT_TRUE(labelled) << "the combo box is not labelled by its label";

  // Action 0 is the first one the radio button offers.
  auto done = Call(*a11y_, *key2, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {0});
  ASSERT_TRUE(done);
  // The reply can arrive before the click does, so the loop turns for up to 50 times 20 ms, about
  // one second, and stops at the first click.
  for (int i = 0; i < 50 && dlg.clicks == 0; ++i) {
    QEventLoop wait;
    QTimer::singleShot(20, &wait, &QEventLoop::quit);
    wait.exec();
  }
  EXPECT_EQ(dlg.clicks, 1);
  // The click has to act like a user's: Key 2 is checked as well as reported, and Key 1 is not.
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_KEY2), 1u);
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_KEY1), 0u);
}

}  // namespace
