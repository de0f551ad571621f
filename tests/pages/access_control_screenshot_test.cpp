// The Access Control page's screenshot entries build the page in each state they
// are named for.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTreeWidget>

#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

#include "controls/ChoiceCellCombo.h"
#include "controls/HexCellEdit.h"
#include "pages/AccessControl.h"
#include "platform/ui/screenshots.h"
#include "res/dialog_195_access_control.h"
#include "res/resources.h"
#include "tools/screenshots/scenes/access_control.h"

namespace {

// Walks the registered page entries in name order, builds each window, lets words in the entry's
// name pick the checks that apply, then renders it to a PNG and reads that back.
TEST(AccessControlScreenshots, EachStateIsBuilt) {
  EnsureQtApplication();
  VirtualLoop loop;
  InstallLoop(&loop);
  MessageBoxRecorder boxes;
  wc::res::InstallResources();
  wc::pages::RegisterAccessControlScreenshots();
  std::map<std::string, const wc::ui::ScreenshotEntry*> entries;
  // rfind with start position 0 can match only at the beginning, so this is a prefix test.
  for (const auto& e : wc::ui::RegisteredScreenshots())
    if (e.name.rfind("page_195_", 0) == 0) entries[e.name] = &e;
  // Without a fixed count, an unregistered state would go unnoticed, since the loop below checks
  // only what it finds.
  ASSERT_EQ(entries.size(), 5u);
  const char* keep = std::getenv("WCPANEL_SHOT_DIR");
  for (const auto& [name, entry] : entries) {
    SCOPED_TRACE(name);
    // The window is owned by this pass and destroyed before the next state is built.
    std::unique_ptr<CWnd> wnd = entry->build();
    ASSERT_NE(wnd, nullptr);
    auto* page = dynamic_cast<CAccessControl*>(wnd.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Adapter(), nullptr) << "detached from the driver that is gone";
    CCellEditList& l = page->m_list;
    if (name.find("disabled") != std::string::npos) {
      EXPECT_EQ(l.GetItemCount(), 0);
      EXPECT_FALSE(l.IsWindowEnabled());
    } else {
      ASSERT_EQ(l.GetItemCount(), 128);
      EXPECT_EQ(l.GetItemText(0, 1), "00-0c-f1-10-20-02");
      EXPECT_TRUE(qobject_cast<QTreeWidget*>(l.widget())->verticalScrollBar()->isVisible());
    }
    if (name.find("hex_edit") != std::string::npos) {
      auto* ed = dynamic_cast<CHexCellEdit*>(l.GetEditor());
      ASSERT_NE(ed, nullptr);
      // Ten hex digits are five of an address's six octets (00-40-96-10-20), so the editor is
      // caught mid-entry, on the fifth row.
      EXPECT_EQ(ed->GetWindowText(), "0040961020");
      EXPECT_EQ(ed->Row(), 4);
    }
    if (name.find("choice_edit") != std::string::npos) {
      auto* combo = dynamic_cast<CChoiceCellCombo*>(l.GetEditor());
      ASSERT_NE(combo, nullptr);
      EXPECT_EQ(combo->GetLBText(combo->GetCurSel()), "Deny");
      // Direct children only, so a label nested deeper in the page cannot satisfy this.
      EXPECT_NE(page->widget()->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly), nullptr)
          << "the dropped list is pinned on the page";
    }
    if (name.find("add_station") != std::string::npos) {
      EXPECT_EQ(page->GetDlgItemText(wc::res::IDC_ACL_APPLY), "Save");
      EXPECT_EQ(l.GetItemText(4, 1), "00-0c-f1-10-20-01");
    } else {
      EXPECT_EQ(page->GetDlgItemText(wc::res::IDC_ACL_APPLY), "Apply");
    }
    // With WCPANEL_SHOT_DIR set, each state keeps its own file; otherwise all share one temporary
    // path, with the process id separating parallel runs.
    const std::string path = keep ? std::string(keep) + "/" + name + ".png"
                                  : (std::filesystem::temp_directory_path() /
                                     ("wcpanel-acl-" + std::to_string(::getpid()) + ".png"))
                                        .string();
    ASSERT_TRUE(wc::ui::RenderWindowToPng(*wnd, path));
    // QImage is null when the file cannot be decoded.
    EXPECT_FALSE(QImage(QString::fromStdString(path)).isNull());
    if (!keep) std::filesystem::remove(path);
  }
  EXPECT_TRUE(boxes.texts().empty());
  // The loop is a local, so it is uninstalled before it goes out of scope.
  InstallLoop(nullptr);
}

}  // namespace
