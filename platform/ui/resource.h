// Resources addressed by numeric id: dialog templates (declarative tables in
// dialog units), strings, menus, accelerator tables, icons and bitmaps.
//
// The program's resources live in res/ and are registered into this table at start
// (wc::res::InstallResources). ValidateResources checks every template against the
// table; a failure is a start-up error that names the resource and the fault.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/winuser.h"

class QIcon;
class QImage;
class QPainter;

namespace wc::ui {

// Window classes a template control can name.
enum class ControlKind {
  Static,     // text, frame, bitmap or icon (SS_* styles)
  Edit,       // single- or multi-line edit (ES_* styles)
  Button,     // push, default push, check box, radio, group box, owner-drawn (BS_* styles)
  ComboBox,   // CBS_* styles
  ListView,   // report or list view (LVS_* styles)
  Progress,   // progress bar
  UpDown,     // up-down arrows with a buddy edit (UDS_* styles)
  TabControl, // tab strip (the pages' sheet uses its own)
  Custom,     // a plain child window painted by the class bound to it
};
const char* ControlKindName(ControlKind kind);

// One control of a template. Controls are created WS_CHILD | WS_VISIBLE plus the
// given styles, except for the styles named in notStyle ("NOT WS_VISIBLE").
struct ControlTemplate {
  ControlKind kind = ControlKind::Static;
  int id = -1;  // -1: a label nobody addresses
  std::string text;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DWORD style = 0;
  DWORD notStyle = 0;
  DWORD exStyle = 0;
  UINT imageId = 0;  // bitmap (SS_BITMAP) or icon (SS_ICON) resource
  // The image may be missing from the table; the static then stays empty.
  bool imageOptional = false;
};

struct DialogTemplate {
  UINT id = 0;
  std::string caption;
  int cx = 0, cy = 0;  // dialog units
  std::string fontName = "MS Sans Serif";
  int fontSize = 8;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::vector<ControlTemplate> controls;
};

struct MenuItemTemplate {
  std::string text;       // empty with separator
  UINT id = 0;
  UINT flags = 0;         // MF_GRAYED, MF_CHECKED, MF_SEPARATOR
  std::vector<MenuItemTemplate> popup;  // non-empty: a submenu
  bool isPopup = false;
};
struct MenuTemplate {
  UINT id = 0;
  std::vector<MenuItemTemplate> items;
};

struct ACCEL {
  BYTE fVirt = 0;
  WORD key = 0;
  WORD cmd = 0;
};
struct AcceleratorTable {
  UINT id = 0;
  std::vector<ACCEL> entries;
};
using HACCEL = const AcceleratorTable*;

// Images are drawn once, on first use, by the function the resource registers.
using ImagePainter = std::function<QImage()>;
// A scalable icon's drawing, on a square of the icon's units (the painter is scaled
// to the size wanted).
using VectorPainter = std::function<void(QPainter&)>;

// Icons and bitmaps are handles to images kept by the table for the process's life.
struct ImageResource;
using HICON = const ImageResource*;
using HBITMAP = const ImageResource*;

class ResourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Resources {
 public:
  Resources();
  ~Resources();
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;
  static Resources& instance();

  void addDialog(DialogTemplate t);
  void addString(UINT id, std::string text);
  void addMenu(MenuTemplate m);
  void addAccelerator(AcceleratorTable a);
  // name: what a screen reader reads for the picture where it is shown ("wcpanel").
  void addIcon(UINT id, ImagePainter paint, std::string name = {});
  void addBitmap(UINT id, ImagePainter paint, std::string name = {});
  // An icon drawn as vectors on a square of `units`: its image is the 32-pixel one,
  // and IconOf renders it at any size from its picture as SVG. themeName is its name
  // in the icon theme ("wcpanel"), which the installed tree carries.
  void addScalableIcon(UINT id, int units, VectorPainter draw, std::string themeName, std::string name = {});

  const DialogTemplate* dialog(UINT id) const;
  const std::string* string(UINT id) const;
  const MenuTemplate* menu(UINT id) const;
  const AcceleratorTable* accelerator(UINT id) const;
  HICON icon(UINT id) const;
  HBITMAP bitmap(UINT id) const;
  bool hasIcon(UINT id) const { return icons_.count(id) != 0; }
  bool hasBitmap(UINT id) const { return bitmaps_.count(id) != 0; }
  std::vector<UINT> dialogIds() const;

  // Every fault of the table, each naming its resource ("dialog 147: control 1244
  // appears twice"); empty when the table is sound.
  std::vector<std::string> validate() const;
  // Removes everything (tests).
  void clear();

 private:
  std::map<UINT, DialogTemplate> dialogs_;
  std::map<UINT, std::string> strings_;
  std::map<UINT, MenuTemplate> menus_;
  std::map<UINT, AcceleratorTable> accels_;
  mutable std::map<UINT, std::unique_ptr<ImageResource>> icons_;
  mutable std::map<UINT, std::unique_ptr<ImageResource>> bitmaps_;
};

// Faults of one template (also used by Resources::validate).
std::vector<std::string> ValidateTemplate(const DialogTemplate& t, const Resources& table);
// Throws ResourceError listing every fault.
void ValidateResourcesOrThrow();

// The image of a handle (null QImage for a null handle).
const QImage& ImageOf(const ImageResource* handle);
UINT ResourceIdOf(const ImageResource* handle);
// The picture's name for screen readers (empty when it has none).
const std::string& ImageNameOf(const ImageResource* handle);
// The icon for Qt: a scalable icon carries its theme name and is drawn from its
// vector picture at whatever size is asked (it lists 16 to 64 pixels for a host that
// picks among sizes); any other image is its one picture.
QIcon IconOf(const ImageResource* handle);
// A scalable icon's vector drawing, with the side of its square in drawing units
// and its icon-theme name; nullptr for any other image. (SvgOf in
// platform/ui/svg.h writes it as an SVG document.)
const VectorPainter* VectorDrawingOf(const ImageResource* handle, int* units, std::string* themeName);

// Classic loaders. A missing resource gives a null handle / empty string / FALSE.
HICON LoadIcon(UINT id);
HBITMAP LoadBitmap(UINT id);
HACCEL LoadAccelerators(UINT id);
std::string LoadString(UINT id);
BOOL TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg);

// ---- dialog units ----
// Base units of a dialog font: the average width of "a".."z" "A".."Z" and the
// font's height, as the classic conversion takes them.
struct DialogBaseUnits {
  int baseX = 6;
  int baseY = 13;
};
DialogBaseUnits BaseUnitsFor(const std::string& fontName, int pointSize);
inline int DuToPxX(int du, const DialogBaseUnits& b) { return (du * b.baseX + 2) / 4; }
inline int DuToPxY(int du, const DialogBaseUnits& b) { return (du * b.baseY + 4) / 8; }
// The installed font that stands in for a template's font name.
std::string SubstituteFontFamily(const std::string& templateFont);

}  // namespace wc::ui
