// Templates of the main window's pages. Each page is a child dialog of the same
// size, so the sheet fits all of them; the pages' controls arrive with the pages.
#include "platform/ui/resource.h"
#include "res/resources.h"

namespace wc::res {

using namespace wc::ui;

namespace {

// Room inside the main window between the card list and the OK button.
constexpr int kPageWidth = 246;
constexpr int kPageHeight = 206;

DialogTemplate page(UINT id, const char* caption) {
  DialogTemplate t;
  t.id = id;
  t.caption = caption;
  t.cx = kPageWidth;
  t.cy = kPageHeight;
  t.style = WS_CHILD | WS_CAPTION | DS_3DLOOK;
  return t;
}

}  // namespace

void InstallPageResources() {
  struct {
    UINT id;
    const char* caption;
  } pages[] = {
      {136, "Status"},      {107, "Site Survey"},    {157, "Station List"}, {146, "Statistics"},
      {196, "Radio"},       {198, "QoS"},            {195, "Access Control"}, {131, "About"},
  };
  auto& table = Resources::instance();
  // A page whose full template is installed already keeps it.
  for (const auto& p : pages) {
    if (!table.dialog(p.id)) table.addDialog(page(p.id, p.caption));
  }
}

}  // namespace wc::res
