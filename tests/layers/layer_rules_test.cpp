// The layer rules by named cases, and the walk over a small tree.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/layers/LayerRules.h"

namespace {

using wc::layers::ForbiddenInclude;

// Each row is one edge and the expected verdict. ForbiddenInclude compares only strings, so none
// of these paths has to exist. Rows that start in tools/ or tests/ pass because those folders have
// no rule, whereas shell/ to tools/ fails because the shell's list leaves tools/ out.
TEST(LayerRules, AllowedAndForbiddenEdges) {
  struct Case {
    const char* name;
    const char* from;
    const char* target;
    bool allowed;
  } cases[] = {
      {"a platform layer uses another", "platform/ui/app.cpp", "platform/registry/appprofile.h", true},
      {"a platform layer uses the wire vocabulary", "platform/ndis/w32n.cpp", "wire/oids.h", true},
      {"a platform layer reaches the driver", "platform/ndis/w32n.cpp", "driver/WlanRecords.h", false},
      {"a platform layer reaches the simulator", "platform/devices/devices.cpp", "sim/SimDriver.h", false},
      {"a platform layer reaches the resources", "platform/ui/dialog.cpp", "res/resource.h", false},
      {"a platform layer reaches the shell", "platform/ipc/InstanceBus.cpp", "shell/WcPanelDlg.h", false},
      {"the wire vocabulary stands alone", "wire/oids.h", "platform/base/wintypes.h", false},
      {"the driver uses the request library", "driver/channel/NdisChannel.h", "platform/ndis/w32n.h", true},
      {"the driver shows a box through the toolkit", "driver/DriverParams.cpp", "platform/ui/msgbox.h", false},
      {"the driver reaches the shell", "driver/WlanAdapter.cpp", "shell/CardManager.h", false},
      {"the simulator uses the registry", "sim/SimDriver.cpp", "platform/registry/registry.h", true},
      {"the simulator opens windows", "sim/SimDriver.cpp", "platform/ui/toolkit.h", false},
      {"the simulator uses the driver object", "sim/SimDriver.cpp", "driver/WlanAdapter.h", false},
      {"the NetworkManager driver uses the request library", "nmdriver/NmDriver.h", "platform/ndis/driver.h", true},
      {"the NetworkManager driver opens windows", "nmdriver/NmDriver.cpp", "platform/ui/msgbox.h", false},
      {"the NetworkManager driver uses the driver object", "nmdriver/NmDriver.cpp", "driver/WlanAdapter.h", false},
      {"the NetworkManager driver uses the simulator", "nmdriver/NmDriver.cpp", "sim/SimDriver.h", false},
      {"a page uses the NetworkManager driver", "pages/About.cpp", "nmdriver/NmDriver.h", false},
      {"the shell chooses the NetworkManager driver", "shell/main.cpp", "nmdriver/NmDriver.h", true},
      {"a page uses a profile dialog", "pages/Config.cpp", "profiles/ConfigurationDlg.h", true},
      {"a page uses a control", "pages/Config.h", "controls/PercentBar.h", true},
      {"a page reaches the main window", "pages/Config.cpp", "shell/WcPanelDlg.h", false},
      {"a profile dialog reaches the main window", "profiles/ConfigurationDlg.h", "shell/WcPanelDlg.h", false},
      {"a page uses the simulator", "pages/Config.cpp", "sim/SimDriver.h", false},
      {"a control uses its resources", "controls/PercentBar.cpp", "res/resource.h", true},
      {"a control uses the driver", "controls/PercentBar.cpp", "driver/WlanAdapter.h", false},
      {"a control uses a page", "controls/PercentBar.cpp", "pages/WcPage.h", false},
      {"resources use the toolkit", "res/resources.cpp", "platform/ui/resource.h", true},
      {"resources reach a page", "res/page_resources.cpp", "pages/Config.h", false},
      {"the shell uses everything below it", "shell/main.cpp", "sim/SimDriver.h", true},
      {"the shell reaches a tool", "shell/main.cpp", "tools/screenshots/registry.h", false},
      {"a tool uses the shell", "tools/screenshots/registry.cpp", "shell/WcPanelDlg.h", true},
      {"tests include anything", "tests/shell/cards/LiveShell.h", "shell/WcPanelDlg.h", true},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The row's name
  // identifies it, and a reason, when there is one, shows which rule refused the edge.
  for (const Case& c : cases) {
    const auto why = ForbiddenInclude(c.from, c.target);
    EXPECT_EQ(!why.has_value(), c.allowed) << c.name << (why ? ": " + *why : std::string());
  }
}

// Platform paths keep two components because each platform layer counts as its own folder.
// Elsewhere one is kept, so driver/channel/ falls under driver/, and a file at the top has no
// folder.
TEST(LayerRules, FoldersOfPaths) {
  EXPECT_EQ(wc::layers::FolderOf("platform/ui/app.cpp"), "platform/ui/");
  EXPECT_EQ(wc::layers::FolderOf("driver/channel/NdisChannel.h"), "driver/");
  EXPECT_EQ(wc::layers::FolderOf("CMakeLists.txt"), "");
}

// A scratch source tree on disk, needed because IncludedPath resolves a name only when the file
// exists. Headers a test wants resolved must therefore be written before CheckTree runs.
class LayerTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's trees.
    top_ = std::filesystem::temp_directory_path() / ("wcpanel-layers-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left; Write creates the directory
    // again when it is first needed.
    std::filesystem::remove_all(top_);
  }
  void TearDown() override { std::filesystem::remove_all(top_); }
  void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories((top_ / path).parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // CheckTree reads it.
    std::ofstream(top_ / path) << text;
  }
  std::filesystem::path top_;
};

// Two files each hold one forbidden include among harmless lines, so both the count and the line
// numbers are checked.
TEST_F(LayerTree, ReportsEachForbiddenIncludeWithItsLine) {
  Write("platform/ui/msgbox.h", "#pragma once\n");
  Write("shell/WcPanelDlg.h", "#pragma once\n");
  Write("driver/Local.h", "#pragma once\n");
  Write("driver/DriverParams.cpp",
        "// #include \"shell/WcPanelDlg.h\" in a comment is no include\n"
        "#include <string>\n"
        "#include \"Local.h\"\n"
        "  #  include \"platform/ui/msgbox.h\"\n"
        "#include \"generated_by_the_build.h\"\n");
  Write("pages/Config.cpp", "#include \"driver/Local.h\"\n#include \"shell/WcPanelDlg.h\"\n");
  // Nothing is reported here: tests/ has no row in the table, so the walk does not enter it.
  Write("tests/anything.cpp", "#include \"shell/WcPanelDlg.h\"\n");
  const auto found = wc::layers::CheckTree(top_);
  // ASSERT stops the test here on a wrong count, before the indexing below could run past the end.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].where, "driver/DriverParams.cpp:4");
  // This edge hits a denied folder and gets the "never includes" wording; the pages/ edge below
  // matches no allowed folder, and its reason quotes the target.
  EXPECT_NE(found[0].what.find("driver/ never includes platform/ui/"), std::string::npos) << found[0].what;
  EXPECT_EQ(found[1].where, "pages/Config.cpp:2");
  EXPECT_NE(found[1].what.find("\"shell/WcPanelDlg.h\""), std::string::npos) << found[1].what;
}

}  // namespace
