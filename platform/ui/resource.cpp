#include "platform/ui/resource.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QImage>
#include <set>

#include "platform/base/strutil.h"
#include "platform/ui/app.h"
#include "platform/ui/detail.h"
#include "platform/ui/wnd.h"

namespace wc::ui {

struct ImageResource {
  UINT id = 0;
  std::string name;
  ImagePainter paint;
  mutable QImage image;
  mutable bool painted = false;
  mutable qint64 paintedPalette = 0;  // the application palette it was painted under
  // scalable icons
  int units = 0;
  VectorPainter draw;
  std::string themeName;
};

namespace {

constexpr int kIconPixels = 32;

// Draws a scalable icon's vector picture afresh at whatever size is asked (the
// drawing the icon theme's SVG file is made from, so no SVG is parsed at run time).
class ScalableIconEngine : public QIconEngine {
 public:
  explicit ScalableIconEngine(const ImageResource* r) : r_(r) {}
  void paint(QPainter* p, const QRect& rect, QIcon::Mode, QIcon::State) override {
    p->save();
    // A fresh pen and brush whatever state the caller's painter is in, and smooth
    // edges at every size.
    p->setPen(QPen());
    p->setBrush(Qt::NoBrush);
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    p->translate(rect.topLeft());
    p->scale(double(rect.width()) / r_->units, double(rect.height()) / r_->units);
    r_->draw(*p);
    p->restore();
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing);
      paint(&p, QRect(QPoint(0, 0), size), mode, state);
    }
    return QPixmap::fromImage(img);
  }
  QIconEngine* clone() const override { return new ScalableIconEngine(r_); }
  QString key() const override { return QStringLiteral("wcpanel-scalable"); }
  QString iconName() override { return ToQ(r_->themeName); }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (int px : {16, 22, 24, 32, 44, 48, 64}) sizes.append(QSize(px, px));
    return sizes;
  }
  bool isNull() override { return false; }

 private:
  const ImageResource* r_;
};

}  // namespace

const char* ControlKindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::Static: return "static";
    case ControlKind::Edit: return "edit";
    case ControlKind::Button: return "button";
    case ControlKind::ComboBox: return "combo box";
    case ControlKind::ListView: return "list view";
    case ControlKind::Progress: return "progress bar";
    case ControlKind::UpDown: return "up-down";
    case ControlKind::TabControl: return "tab control";
    case ControlKind::Custom: return "custom";
  }
  // Reached when a number outside the enumeration was cast to ControlKind.
  return "unknown";
}

// Defined here, where ImageResource is complete, because the maps' unique_ptr members need the
// full type to delete it.
Resources::Resources() = default;
Resources::~Resources() = default;

Resources& Resources::instance() {
  static Resources r;
  return r;
}

void Resources::addDialog(DialogTemplate t) {
  UINT id = t.id;
  dialogs_[id] = std::move(t);
}
void Resources::addString(UINT id, std::string text) { strings_[id] = std::move(text); }
void Resources::addMenu(MenuTemplate m) {
  UINT id = m.id;
  menus_[id] = std::move(m);
}
void Resources::addAccelerator(AcceleratorTable a) {
  UINT id = a.id;
  accels_[id] = std::move(a);
}
void Resources::addIcon(UINT id, ImagePainter paint, std::string name) {
  auto r = std::make_unique<ImageResource>();
  r->id = id;
  r->name = std::move(name);
  r->paint = std::move(paint);
  icons_[id] = std::move(r);
}
void Resources::addScalableIcon(UINT id, int units, VectorPainter draw, std::string themeName, std::string name) {
  auto r = std::make_unique<ImageResource>();
  r->id = id;
  r->name = std::move(name);
  r->units = units;
  r->draw = std::move(draw);
  r->themeName = std::move(themeName);
  const ImageResource* self = r.get();
  r->paint = [self] {
    QImage img(kIconPixels, kIconPixels, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.scale(double(kIconPixels) / self->units, double(kIconPixels) / self->units);
    self->draw(p);
    return img;
  };
  icons_[id] = std::move(r);
}

void Resources::addBitmap(UINT id, ImagePainter paint, std::string name) {
  auto r = std::make_unique<ImageResource>();
  r->id = id;
  r->name = std::move(name);
  r->paint = std::move(paint);
  bitmaps_[id] = std::move(r);
}

// The pointer leads into the map's own node, so it survives later additions but not clear().
const DialogTemplate* Resources::dialog(UINT id) const {
  auto it = dialogs_.find(id);
  return it == dialogs_.end() ? nullptr : &it->second;
}
const std::string* Resources::string(UINT id) const {
  auto it = strings_.find(id);
  return it == strings_.end() ? nullptr : &it->second;
}
const MenuTemplate* Resources::menu(UINT id) const {
  auto it = menus_.find(id);
  return it == menus_.end() ? nullptr : &it->second;
}
const AcceleratorTable* Resources::accelerator(UINT id) const {
  auto it = accels_.find(id);
  return it == accels_.end() ? nullptr : &it->second;
}
HICON Resources::icon(UINT id) const {
  auto it = icons_.find(id);
  return it == icons_.end() ? nullptr : it->second.get();
}
HBITMAP Resources::bitmap(UINT id) const {
  auto it = bitmaps_.find(id);
  return it == bitmaps_.end() ? nullptr : it->second.get();
}

std::vector<UINT> Resources::dialogIds() const {
  std::vector<UINT> ids;
  // The map is ordered, so the ids come out ascending.
  for (const auto& [id, t] : dialogs_) ids.push_back(id);
  return ids;
}

void Resources::clear() {
  dialogs_.clear();
  strings_.clear();
  menus_.clear();
  accels_.clear();
  // Image handles stay valid for the process's life (windows may still hold them).
  static std::vector<std::unique_ptr<ImageResource>> retired;
  // Moving the unique_ptr leaves the ImageResource at its address, so a handle taken before
  // clear() still points to the same object. Dialog, string, menu and accelerator pointers get no
  // such protection.
  for (auto& [id, r] : icons_) retired.push_back(std::move(r));
  for (auto& [id, r] : bitmaps_) retired.push_back(std::move(r));
  icons_.clear();
  bitmaps_.clear();
}

// Collects faults instead of stopping at the first, so one run shows everything wrong with the
// template. The table is consulted just for the images that static controls name.
std::vector<std::string> ValidateTemplate(const DialogTemplate& t, const Resources& table) {
  std::vector<std::string> faults;
  auto fault = [&](const std::string& what) { faults.push_back(wc::Format("dialog %u: %s", t.id, what.c_str())); };
  if (t.cx <= 0 || t.cy <= 0) fault(wc::Format("size %d x %d is not positive", t.cx, t.cy));
  if (t.fontSize <= 0) fault(wc::Format("font size %d is not positive", t.fontSize));
  std::set<int> ids;
  int defaults = 0;
  for (std::size_t i = 0; i < t.controls.size(); ++i) {
    const ControlTemplate& c = t.controls[i];
    // Labels use -1 or its 16-bit form 0xFFFF, which identify nothing, so they are named by
    // position counted from 1: an unnumbered control at index 2 is "control #3".
    std::string name = c.id > 0 && c.id != 0xFFFF ? wc::Format("control %d", c.id) : wc::Format("control #%zu", i + 1);
    int k = static_cast<int>(c.kind);
    // The range test relies on Static being the first enumerator and Custom the last; a kind added
    // after Custom would be reported as unknown.
    if (k < static_cast<int>(ControlKind::Static) || k > static_cast<int>(ControlKind::Custom)) {
      fault(wc::Format("%s has an unknown kind (%d)", name.c_str(), k));
      continue;
    }
    if (c.id > 0 && c.id != 0xFFFF && !ids.insert(c.id).second) fault(wc::Format("control %d appears twice", c.id));
    if (c.cx < 0 || c.cy < 0) fault(wc::Format("%s has a negative size", name.c_str()));
    // Tests the top left corner alone: in a dialog 200 units wide, x = 199 passes and x = 200
    // fails, whatever the control's width. A dialog size that is not positive skips the upper
    // bound, so that one fault is not repeated for its controls.
    if (c.x < 0 || c.y < 0 || (t.cx > 0 && c.x >= t.cx) || (t.cy > 0 && c.y >= t.cy)) {
      fault(wc::Format("%s at %d, %d lies outside the dialog", name.c_str(), c.x, c.y));
    }
    // Styles named in notStyle are taken out first, so the checks below see the style the control
    // ends up with.
    DWORD style = c.style & ~c.notStyle;
    if (c.kind == ControlKind::Static) {
      DWORD st = style & SS_TYPEMASK;
      if (st == SS_BITMAP || st == SS_ICON) {
        bool bitmap = st == SS_BITMAP;
        // Id 0 is a fault even for an optional image; imageOptional excuses just an id that the
        // table lacks.
        if (c.imageId == 0) {
          fault(wc::Format("%s names no %s", name.c_str(), bitmap ? "bitmap" : "icon"));
        } else if (!c.imageOptional && !(bitmap ? table.hasBitmap(c.imageId) : table.hasIcon(c.imageId))) {
          fault(wc::Format("%s names %s %u, which does not exist", name.c_str(), bitmap ? "bitmap" : "icon", c.imageId));
        }
      }
    }
    if (c.kind == ControlKind::Button && (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) ++defaults;
  }
  if (defaults > 1) fault(wc::Format("%d default push buttons (at most one)", defaults));
  return faults;
}

namespace {
void validateMenuItems(const std::vector<MenuItemTemplate>& items, UINT menuId, std::vector<std::string>& faults) {
  for (const MenuItemTemplate& it : items) {
    bool separator = it.flags & 0x800;
    // Either sign makes an item a submenu. Its own command id is not checked, since its children
    // carry the commands, and the recursion checks those at any depth.
    if (it.isPopup || !it.popup.empty()) {
      if (it.text.empty()) faults.push_back(wc::Format("menu %u: a submenu has no text", menuId));
      validateMenuItems(it.popup, menuId, faults);
    } else if (!separator && it.id == 0) {
      faults.push_back(wc::Format("menu %u: item \"%s\" has no command id", menuId, it.text.c_str()));
    } else if (!separator && it.text.empty()) {
      faults.push_back(wc::Format("menu %u: item %u has no text", menuId, it.id));
    }
  }
}
}  // namespace

// Faults come out by kind, then by ascending id. Strings have no checks, and an empty menu or
// accelerator table counts as a fault.
std::vector<std::string> Resources::validate() const {
  std::vector<std::string> faults;
  for (const auto& [id, t] : dialogs_) {
    if (t.id != id) faults.push_back(wc::Format("dialog %u: registered under id %u", t.id, id));
    auto f = ValidateTemplate(t, *this);
    faults.insert(faults.end(), f.begin(), f.end());
  }
  for (const auto& [id, m] : menus_) {
    if (m.items.empty()) faults.push_back(wc::Format("menu %u: it has no items", id));
    validateMenuItems(m.items, id, faults);
  }
  for (const auto& [id, a] : accels_) {
    if (a.entries.empty()) faults.push_back(wc::Format("accelerator table %u: it has no entries", id));
    for (const ACCEL& e : a.entries) {
      if (e.cmd == 0) faults.push_back(wc::Format("accelerator table %u: key %u has no command", id, e.key));
    }
  }
  for (const auto& [id, r] : icons_) {
    // addIcon accepts an empty painter without complaint, so this is where it shows up.
    if (!r->paint) faults.push_back(wc::Format("icon %u: it has no image", id));
  }
  for (const auto& [id, r] : bitmaps_) {
    if (!r->paint) faults.push_back(wc::Format("bitmap %u: it has no image", id));
  }
  return faults;
}

void ValidateResourcesOrThrow() {
  // All faults go into one exception, one per line, so they can be mended together.
  auto faults = Resources::instance().validate();
  if (faults.empty()) return;
  std::string all = "The program's resources are damaged:";
  for (const auto& f : faults) all += "\n" + f;
  throw ResourceError(all);
}

const QImage& ImageOf(const ImageResource* handle) {
  static const QImage empty;
  if (!handle) return empty;
  // A picture may take its colours from the palette (the logo): it is painted again
  // under a new one.
  const qint64 palette = qGuiApp ? QGuiApplication::palette().cacheKey() : 0;
  if (!handle->painted || handle->paintedPalette != palette) {
    handle->painted = true;
    handle->paintedPalette = palette;
    if (handle->paint) handle->image = handle->paint();
  }
  return handle->image;
}

UINT ResourceIdOf(const ImageResource* handle) { return handle ? handle->id : 0; }

const VectorPainter* VectorDrawingOf(const ImageResource* handle, int* units, std::string* themeName) {
  if (!handle || !handle->draw || handle->units <= 0) return nullptr;
  if (units) *units = handle->units;
  if (themeName) *themeName = handle->themeName;
  return &handle->draw;
}

QIcon IconOf(const ImageResource* handle) {
  if (!handle) return {};
  if (handle->draw && handle->units > 0) return QIcon(new ScalableIconEngine(handle));
  return QIcon(QPixmap::fromImage(ImageOf(handle)));
}

const std::string& ImageNameOf(const ImageResource* handle) {
  static const std::string none;
  return handle ? handle->name : none;
}

HICON LoadIcon(UINT id) { return Resources::instance().icon(id); }
HBITMAP LoadBitmap(UINT id) { return Resources::instance().bitmap(id); }
HACCEL LoadAccelerators(UINT id) { return Resources::instance().accelerator(id); }

std::string LoadString(UINT id) {
  const std::string* s = Resources::instance().string(id);
  // A missing string and a registered empty one look the same to the caller; Resources::string
  // tells them apart.
  return s ? *s : std::string();
}

namespace {
BYTE currentModifiers() {
  BYTE m = 0;
  // A true result from KeyPressModifiers wins over the live keyboard, which is queried only when
  // an application object exists.
  if (KeyPressModifiers(&m)) return m;
  if (!QGuiApplication::instance()) return m;
  Qt::KeyboardModifiers k = QGuiApplication::queryKeyboardModifiers();
  if (k & Qt::ShiftModifier) m |= FSHIFT;
  if (k & Qt::ControlModifier) m |= FCONTROL;
  if (k & Qt::AltModifier) m |= FALT;
  return m;
}
}  // namespace

// Sends the command of the first matching entry and reports the message as consumed, whatever the
// window did with the command. Order in the table therefore decides between entries with the same
// key.
BOOL TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg) {
  if (!table || !msg || !IsWindow(hwnd)) return FALSE;
  bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  bool ch = msg->message == WM_CHAR;
  if (!key && !ch) return FALSE;
  BYTE mods = key ? currentModifiers() : 0;
  // A system key press implies Alt, so the bit is set even if the modifier query missed it.
  if (msg->message == WM_SYSKEYDOWN) mods |= FALT;
  for (const ACCEL& a : table->entries) {
    bool virt = a.fVirt & FVIRTKEY;
    // Entries with FVIRTKEY match key presses and the others match WM_CHAR, so one entry cannot
    // fire on both messages of a keystroke.
    if (virt != key) continue;
    if (a.key != msg->wParam) continue;
    // Modifiers must match exactly: an entry for Ctrl+S does not fire on Ctrl+Shift+S. Character
    // entries skip this test, as the character already reflects Shift.
    if (virt && (a.fVirt & (FSHIFT | FCONTROL | FALT)) != (mods & (FSHIFT | FCONTROL | FALT))) continue;
    // The 1 in the high word marks the command as coming from an accelerator, by the Win32
    // convention.
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return TRUE;
  }
  return FALSE;
}

std::string SubstituteFontFamily(const std::string& templateFont) {
  std::string f = wc::ToLowerAscii(templateFont);
  // Matching is by lower-cased substring, so "Courier New" becomes the fixed-width family, and a
  // name already substituted maps to itself.
  if (f.find("courier") != std::string::npos || f.find("mono") != std::string::npos) return "DejaVu Sans Mono";
  // "MS Sans Serif", "MS Shell Dlg", "Arial", "Tahoma", "Helv" and anything else.
  return "DejaVu Sans";
}

// Adding 36, half the divisor, rounds to the nearest pixel: 8 points give (768 + 36) / 72 = 11.
// The floor of 1 keeps the size valid for Qt.
QFont DialogFont(const std::string& face, int pointSize) {
  QFont f(ToQ(SubstituteFontFamily(face)));
  // Fixed pixel sizes keep layouts identical whatever the screen's resolution:
  // a point is 96/72 pixels, as on the desktop the templates were drawn for.
  f.setPixelSize(std::max(1, (pointSize * 96 + 36) / 72));
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

DialogBaseUnits BaseUnitsFor(const std::string& fontName, int pointSize) {
  static std::map<std::pair<std::string, int>, DialogBaseUnits> cache;
  // Keyed by the substituted family, so "Tahoma" and "MS Sans Serif" at one size share an entry.
  auto key = std::make_pair(SubstituteFontFamily(fontName), pointSize);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // Font metrics need a running Qt application, so this must come before QFontMetrics.
  EnsureQtApplication();
  QFontMetrics fm(DialogFont(fontName, pointSize));
  DialogBaseUnits b;
  int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Averages the 52 letters with rounding: a total of 338 pixels gives 338 / 26 = 13, then (13 +
  // 1) / 2 = 7 for a true average of 6.5.
  b.baseX = std::max(1, (letters / 26 + 1) / 2);
  b.baseY = std::max(1, fm.height());
  cache[key] = b;
  return b;
}

}  // namespace wc::ui
