/*
 * Implements fonts, brushes, bitmaps, regions and device contexts on top of Qt's painting classes.
 * A CDC holds the selected bitmap, font, pen and brush as plain pointers, so they must outlive
 * their selection, and it turns colours, pen and brush into painter state when something is drawn.
 * painter_ is the drawing target, and null means the DC can only measure; ownPainter_ owns a
 * painter the DC opened itself. Selecting a bitmap opens a painter on its image, while the derived
 * classes at the end set up window, measuring and buffered contexts through the same fields.
 */
#include "platform/ui/gdi.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/detail.h"
#include "platform/ui/wnd.h"

namespace wc::ui {

namespace {
QColor qcolor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF colorref(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
// RECT's right and bottom are exclusive, so plain differences give the size: {10, 10, 30, 20}
// becomes 20 by 10.
QRect qrect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }
}  // namespace

std::string StripPrefixMarks(const std::string& text) {
  if (text.find('&') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A trailing '&' has no successor and is dropped; of "&&&" the first two stay and the last
    // goes.
    if (text[i] == '&' && (i + 1 >= text.size() || text[i + 1] != '&')) continue;
    out.push_back(text[i]);
  }
  return out;
}

COLORREF GetSysColor(int index) {
  // Without an application object a default-constructed palette stands in, so colours can be asked
  // for before start-up.
  QPalette p = QGuiApplication::instance() ? QGuiApplication::palette() : QPalette();
  switch (index) {
    case COLOR_WINDOW: return colorref(p.color(QPalette::Base));
    case COLOR_WINDOWTEXT: return colorref(p.color(QPalette::Text));
    case COLOR_BTNFACE: return colorref(p.color(QPalette::Button));
    case COLOR_BTNSHADOW: return colorref(p.color(QPalette::Mid));
    case COLOR_GRAYTEXT: return colorref(p.color(QPalette::Disabled, QPalette::Text));
    case COLOR_BTNTEXT: return colorref(p.color(QPalette::ButtonText));
    case COLOR_BTNHIGHLIGHT: return colorref(p.color(QPalette::Light));
    case COLOR_3DDKSHADOW: return colorref(p.color(QPalette::Shadow));
    case COLOR_3DLIGHT: return colorref(p.color(QPalette::Midlight));
    case COLOR_HIGHLIGHT: return colorref(p.color(QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT: return colorref(p.color(QPalette::HighlightedText));
    default: return colorref(p.color(QPalette::Window));
  }
}

// ---- CFont ----

CFont::CFont() = default;
// Defined here because the header only forward-declares QFont, and unique_ptr needs the complete
// type to delete it.
CFont::~CFont() = default;
// Copies are deep: each CFont owns its QFont, so deleting or changing one leaves the other alone.
CFont::CFont(const CFont& o) : font_(o.font_ ? std::make_unique<QFont>(*o.font_) : nullptr) {}
CFont& CFont::operator=(const CFont& o) {
  if (this != &o) font_ = o.font_ ? std::make_unique<QFont>(*o.font_) : nullptr;
  return *this;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return FALSE;
  QFont f(ToQ(SubstituteFontFamily(lf->lfFaceName.empty() ? "MS Sans Serif" : lf->lfFaceName)));
  // Both signs give the same pixel size: -13 and 13 both become 13.
  int h = lf->lfHeight < 0 ? -lf->lfHeight : lf->lfHeight;
  // setPixelSize() needs a value above zero, so a height of 0 falls back to 11 pixels.
  if (h == 0) h = 11;
  f.setPixelSize(h);
  // Weights collapse to two: 600 gives Normal, 700 and above give Bold.
  f.setWeight(lf->lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal);
  f.setItalic(lf->lfItalic);
  f.setUnderline(lf->lfUnderline);
  f.setStrikeOut(lf->lfStrikeOut);
  font_ = std::make_unique<QFont>(f);
  return TRUE;
}

BOOL CFont::CreatePointFont(int tenthsOfPoint, const std::string& face) {
  LOGFONT lf;
  // Converts tenths of a point to pixels at 96 per inch; 360 is half the divisor and rounds to
  // nearest. For 80 (8 pt): (7680 + 360) / 720 = 11. The minus sign marks a character height.
  lf.lfHeight = -((tenthsOfPoint * 96 + 360) / 720);
  lf.lfFaceName = face;
  return CreateFontIndirect(&lf);
}

BOOL CFont::CreateFont(int height, int width, int, int, int weight, BYTE italic, BYTE underline, BYTE strikeOut, BYTE,
                       BYTE, BYTE, BYTE, BYTE, const std::string& face) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut;
  lf.lfFaceName = face;
  return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* lf) const {
  if (!lf || !font_) return 0;
  // pixelSize() is -1 for a font sized in points, as one passed to setQFont() may be; the line
  // height then serves instead.
  lf->lfHeight = -(font_->pixelSize() > 0 ? font_->pixelSize() : QFontMetrics(*font_).height());
  lf->lfWeight = font_->bold() ? FW_BOLD : FW_NORMAL;
  lf->lfItalic = font_->italic();
  lf->lfUnderline = font_->underline();
  lf->lfStrikeOut = font_->strikeOut();
  lf->lfFaceName = FromQ(font_->family());
  return static_cast<int>(sizeof(LOGFONT));
}

BOOL CFont::DeleteObject() {
  font_.reset();
  return TRUE;
}

bool CFont::valid() const { return font_ != nullptr; }

// The reference is good only until this font is recreated, assigned or deleted. An empty CFont
// yields a shared default font, so callers need no null check.
const QFont& CFont::qfont() const {
  static const QFont fallback;
  return font_ ? *font_ : fallback;
}

void CFont::setQFont(const QFont& f) { font_ = std::make_unique<QFont>(f); }

// ---- brushes ----

BOOL CBrush::CreateStockObject(int which) {
  valid_ = true;
  // A hollow brush still gets a colour below, so code that paints must test hollow() before using
  // color().
  hollow_ = which == NULL_BRUSH;
  color_ = which == BLACK_BRUSH ? RGB(0, 0, 0) : RGB(255, 255, 255);
  return TRUE;
}

// The three brushes are statics shared by all callers: do not delete or recreate one through the
// returned pointer, as every other holder would see the change. An unlisted id gives the white
// brush.
HBRUSH GetStockBrush(int which) {
  static CBrush hollow, white, black;
  static bool init = false;
  if (!init) {
    hollow.CreateStockObject(NULL_BRUSH);
    white.CreateStockObject(WHITE_BRUSH);
    black.CreateStockObject(BLACK_BRUSH);
    init = true;
  }
  if (which == NULL_BRUSH) return &hollow;
  if (which == BLACK_BRUSH) return &black;
  return &white;
}

// ---- CBitmap ----

CBitmap::CBitmap() = default;
CBitmap::~CBitmap() = default;

BOOL CBitmap::LoadBitmap(UINT id) {
  // The qualified name is needed: inside this class a bare LoadBitmap finds the member and hides
  // the free function.
  HBITMAP h = wc::ui::LoadBitmap(id);
  if (!h) return FALSE;
  return Attach(h);
}

BOOL CBitmap::Attach(HBITMAP handle) {
  const QImage& img = ImageOf(handle);
  // On failure the image held before stays in place.
  if (img.isNull()) return FALSE;
  // The object gets its own ARGB32 image, so drawing on it leaves the resource image unchanged and
  // GetBitmap can report 32 bits.
  image_ = std::make_unique<QImage>(img.convertToFormat(QImage::Format_ARGB32));
  return TRUE;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) { return CreateBitmap(width, height); }

BOOL CBitmap::CreateBitmap(int width, int height) {
  if (width <= 0 || height <= 0) return FALSE;
  image_ = std::make_unique<QImage>(width, height, QImage::Format_ARGB32);
  // A new QImage has uninitialised pixels, so it is filled before anyone can read or blend with
  // them.
  image_->fill(Qt::black);
  return TRUE;
}

int CBitmap::GetBitmap(BITMAP* out) const {
  if (!out || !image_) return 0;
  out->bmWidth = image_->width();
  out->bmHeight = image_->height();
  // Four bytes per pixel: a width of 10 gives 40.
  out->bmWidthBytes = static_cast<LONG>(image_->bytesPerLine());
  out->bmBitsPixel = 32;
  return static_cast<int>(sizeof(BITMAP));
}

// Frees the QImage, so no DC may still have a painter open on it; select another bitmap or call
// DeleteDC first.
BOOL CBitmap::DeleteObject() {
  image_.reset();
  return TRUE;
}

bool CBitmap::valid() const { return image_ != nullptr; }

// Creates a null QImage on demand. After that valid() is true although there are no pixels, which
// is why CDC::SelectObject also tests isNull().
QImage& CBitmap::image() {
  if (!image_) image_ = std::make_unique<QImage>();
  return *image_;
}
const QImage& CBitmap::image() const {
  static const QImage empty;
  return image_ ? *image_ : empty;
}

// ---- CRgn ----

CRgn::CRgn() : region_(std::make_unique<QRegion>()) {}
CRgn::~CRgn() = default;

// region_ is created in the constructor and only its value is ever changed, so the methods use it
// unchecked. Reversed edges give an empty region: l = 10, r = 5 clamps to width 0.
BOOL CRgn::CreateRectRgn(int l, int t, int r, int b) {
  *region_ = QRegion(QRect(l, t, std::max(0, r - l), std::max(0, b - t)));
  valid_ = true;
  return TRUE;
}

BOOL CRgn::CreateRectRgnIndirect(const RECT* rc) {
  return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : FALSE;
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
  if (!a) return RGN_ERROR;
  // Both operands are copied before the result is written, so a or b may be this very region. A
  // null b counts as empty.
  QRegion ra = a->region(), rb = b ? b->region() : QRegion();
  switch (mode) {
    case RGN_AND: *region_ = ra.intersected(rb); break;
    case RGN_OR: *region_ = ra.united(rb); break;
    case RGN_XOR: *region_ = ra.xored(rb); break;
    case RGN_DIFF: *region_ = ra.subtracted(rb); break;
    case RGN_COPY: *region_ = ra; break;
    // An unknown mode leaves the region as it was.
    default: return RGN_ERROR;
  }
  valid_ = true;
  if (region_->isEmpty()) return NULLREGION;
  return region_->rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL CRgn::PtInRegion(int x, int y) const { return region_->contains(QPoint(x, y)) ? TRUE : FALSE; }

BOOL CRgn::DeleteObject() {
  *region_ = QRegion();
  valid_ = false;
  return TRUE;
}

bool CRgn::isEmpty() const { return region_->isEmpty(); }

int CRgn::GetRgnBox(LPRECT rc) const {
  if (!rc) return RGN_ERROR;
  QRect b = region_->boundingRect();
  *rc = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  return region_->isEmpty() ? NULLREGION : SIMPLEREGION;
}

const QRegion& CRgn::region() const { return *region_; }

// ---- CDC ----

CDC::CDC() = default;

CDC::~CDC() {
  if (ownPainter_ && ownPainter_->isActive()) ownPainter_->end();
}

// Takes no ownership; the painter must stay alive while the DC uses it. The painter's pen colour
// becomes the text colour.
void CDC::attachPainter(QPainter* p) {
  painter_ = p;
  if (p) {
    textColor_ = colorref(p->pen().color());
  }
}

// Does nothing without a painter or a valid selected font, so the painter then keeps the font it
// had.
void CDC::applyFont() {
  if (painter_ && font_ && font_->valid()) painter_->setFont(font_->qfont());
}

// Opens no painter yet; drawing calls have no effect until a bitmap is selected.
BOOL CDC::CreateCompatibleDC(CDC*) {
  isMemory_ = true;
  return TRUE;
}

BOOL CDC::DeleteDC() {
  // The painter must end before it and its bitmap go away. The selected font, pen and brush stay
  // recorded.
  if (ownPainter_ && ownPainter_->isActive()) ownPainter_->end();
  ownPainter_.reset();
  painter_ = nullptr;
  bitmap_ = nullptr;
  return TRUE;
}

CBitmap* CDC::SelectObject(CBitmap* bmp) {
  CBitmap* prev = bitmap_;
  // The old painter ends first, since an image accepts one active painter at a time and the same
  // bitmap may be selected again. The new painter starts with default state, so a former clip or
  // translation is gone and the font has to be applied again.
  if (ownPainter_ && ownPainter_->isActive()) ownPainter_->end();
  ownPainter_.reset();
  painter_ = nullptr;
  bitmap_ = bmp;
  if (bmp && bmp->valid() && !bmp->image().isNull()) {
    ownPainter_ = std::make_unique<QPainter>(&bmp->image());
    painter_ = ownPainter_.get();
    applyFont();
  }
  return prev;
}

CFont* CDC::SelectObject(CFont* font) {
  CFont* prev = font_;
  font_ = font;
  // The font reaches the painter at once, unlike pen and brush, which are only recorded and read
  // when a shape is drawn.
  applyFont();
  return prev;
}

CPen* CDC::SelectObject(CPen* pen) {
  CPen* prev = pen_;
  pen_ = pen;
  return prev;
}

CBrush* CDC::SelectObject(CBrush* brush) {
  CBrush* prev = brush_;
  brush_ = brush;
  return prev;
}

COLORREF CDC::SetTextColor(COLORREF c) {
  COLORREF prev = textColor_;
  textColor_ = c;
  return prev;
}

COLORREF CDC::SetBkColor(COLORREF c) {
  COLORREF prev = bkColor_;
  bkColor_ = c;
  return prev;
}

int CDC::SetBkMode(int mode) {
  int prev = bkMode_;
  bkMode_ = mode;
  return prev;
}

void CDC::FillSolidRect(const RECT& rc, COLORREF c) {
  if (painter_) painter_->fillRect(qrect(rc), qcolor(c));
  // The colour is kept even without a painter, so opaque text drawn next gets the same background.
  bkColor_ = c;
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c) { FillSolidRect(RECT{x, y, x + cx, y + cy}, c); }

int CDC::FillRect(const RECT* rc, CBrush* brush) {
  if (!painter_ || !rc || !brush || brush->hollow()) return 0;
  painter_->fillRect(qrect(*rc), qcolor(brush->color()));
  return 1;
}

void CDC::FrameRect(const RECT* rc, CBrush* brush) {
  if (!painter_ || !rc || !brush || brush->hollow()) return;
  painter_->save();
  painter_->setPen(qcolor(brush->color()));
  painter_->setBrush(Qt::NoBrush);
  // A stroked QRect covers one pixel more than its size, hence the -1: a RECT from 0 to 10 strokes
  // pixels 0 to 9.
  painter_->drawRect(QRect(rc->left, rc->top, rc->right - rc->left - 1, rc->bottom - rc->top - 1));
  painter_->restore();
}

void CDC::Draw3dRect(const RECT& rc, COLORREF topLeft, COLORREF bottomRight) {
  if (!painter_) return;
  int l = rc.left, t = rc.top, r = rc.right - 1, b = rc.bottom - 1;
  painter_->save();
  painter_->setPen(qcolor(topLeft));
  painter_->drawLine(l, t, r, t);
  painter_->drawLine(l, t, l, b);
  // Drawn second, so bottomRight wins the two corners both colours share, top right and bottom
  // left.
  painter_->setPen(qcolor(bottomRight));
  painter_->drawLine(l, b, r, b);
  painter_->drawLine(r, t, r, b);
  painter_->restore();
}

BOOL CDC::Rectangle(int l, int t, int r, int b) {
  if (!painter_) return FALSE;
  painter_->save();
  // With no pen selected the outline is black, and PS_NULL draws none; the brush below likewise
  // defaults to white, and a hollow one leaves the inside untouched.
  if (pen_ && pen_->valid() && pen_->style() != PS_NULL) painter_->setPen(QPen(qcolor(pen_->color()), pen_->width()));
  else if (pen_ && pen_->style() == PS_NULL) painter_->setPen(Qt::NoPen);
  else painter_->setPen(Qt::black);
  if (brush_ && brush_->valid() && !brush_->hollow()) painter_->setBrush(qcolor(brush_->color()));
  else if (brush_ && brush_->hollow()) painter_->setBrush(Qt::NoBrush);
  else painter_->setBrush(Qt::white);
  painter_->drawRect(QRect(l, t, r - l - 1, b - t - 1));
  painter_->restore();
  return TRUE;
}

CPoint CDC::MoveTo(int x, int y) {
  CPoint prev = pos_;
  pos_ = CPoint(x, y);
  return prev;
}

BOOL CDC::LineTo(int x, int y) {
  if (painter_) {
    painter_->save();
    QColor c = pen_ && pen_->valid() ? qcolor(pen_->color()) : QColor(Qt::black);
    painter_->setPen(QPen(c, pen_ && pen_->valid() ? pen_->width() : 1));
    painter_->drawLine(pos_.x, pos_.y, x, y);
    painter_->restore();
  }
  // The position moves even without a painter, so a chain of LineTo calls stays connected.
  pos_ = CPoint(x, y);
  return TRUE;
}

BOOL CDC::TextOut(int x, int y, const std::string& text) {
  if (!painter_) return FALSE;
  // Applied again because the painter's font may differ from the selected one: RestoreDC brings
  // back an older font, and the selected CFont may have been recreated since.
  applyFont();
  QFontMetrics fm(painter_->font());
  QString t = ToQ(text);
  // The background goes first or it would cover the text.
  if (bkMode_ == OPAQUE) painter_->fillRect(QRect(x, y, fm.horizontalAdvance(t), fm.height()), qcolor(bkColor_));
  painter_->save();
  painter_->setPen(qcolor(textColor_));
  // Qt places text by its baseline while y is the top edge: y = 10 with an ascent of 12 draws at
  // 22.
  painter_->drawText(x, y + fm.ascent(), t);
  painter_->restore();
  return TRUE;
}

int CDC::DrawText(const std::string& text, LPRECT rc, UINT format) {
  if (!rc) return 0;
  QFont f = painter_ ? painter_->font() : (font_ && font_->valid() ? font_->qfont() : QApplication::font());
  // A valid selected font wins over the painter's, and the application font is the last resort, so
  // measuring and drawing agree with or without a painter.
  if (font_ && font_->valid()) f = font_->qfont();
  QFontMetrics fm(f);
  QString t = ToQ((format & DT_NOPREFIX) ? text : StripPrefixMarks(text));
  int flags = 0;
  flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  if (format & DT_SINGLELINE) {
    flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    flags |= Qt::TextSingleLine;
  } else {
    flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  }
  QRect r = qrect(*rc);
  if (format & DT_CALCRECT) {
    // Only word-broken text with a positive width is measured inside rc; other text gets a huge
    // box so the width cannot constrain it. Only the size of the result is used, so rc keeps its
    // left and top.
    QRect b = fm.boundingRect(r.width() > 0 && (format & DT_WORDBREAK) ? r : QRect(r.topLeft(), QSize(100000, 100000)), flags, t);
    rc->right = rc->left + b.width();
    rc->bottom = rc->top + b.height();
    return b.height();
  }
  // A measuring DC reports the height of one line.
  if (!painter_) return fm.height();
  if (format & DT_END_ELLIPSIS) t = fm.elidedText(t, Qt::ElideRight, r.width());
  painter_->save();
  painter_->setFont(f);
  painter_->setPen(qcolor(textColor_));
  // Covers the bounds of the text, not the whole of rc.
  if (bkMode_ == OPAQUE) painter_->fillRect(fm.boundingRect(r, flags, t), qcolor(bkColor_));
  QRect used;
  painter_->drawText(r, flags, t, &used);
  painter_->restore();
  return used.height();
}

CSize CDC::GetTextExtent(const std::string& text) const {
  // Same font precedence as DrawText. An empty string measures 0 wide but still one line high.
  QFont f = font_ && font_->valid() ? font_->qfont() : painter_ ? painter_->font() : QApplication::font();
  QFontMetrics fm(f);
  return CSize(fm.horizontalAdvance(ToQ(text)), fm.height());
}

BOOL CDC::BitBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, DWORD rop) {
  if (!painter_ || !src || !src->bitmap_ || !src->bitmap_->valid()) return FALSE;
  // Copying the piece out first lets a DC blit onto its own bitmap. Parts of the rectangle outside
  // the source come out transparent.
  QImage part = src->bitmap_->image().copy(sx, sy, cx, cy);
  painter_->save();
  // The two raster modes allow masked drawing: AND with a white mask pixel or OR with a black
  // image pixel keeps the destination. Any other code replaces the destination, alpha included.
  // save() and restore() keep the mode from leaking into later drawing.
  if (rop == SRCAND) painter_->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  else if (rop == SRCPAINT) painter_->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
  else painter_->setCompositionMode(QPainter::CompositionMode_Source);
  painter_->drawImage(x, y, part);
  painter_->restore();
  return TRUE;
}

BOOL CDC::StretchBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, int scx, int scy, DWORD) {
  if (!painter_ || !src || !src->bitmap_ || !src->bitmap_->valid()) return FALSE;
  // Scales the scx by scy source area to fill cx by cy.
  painter_->drawImage(QRect(x, y, cx, cy), src->bitmap_->image(), QRect(sx, sy, scx, scy));
  return TRUE;
}

BOOL CDC::DrawBitmap(HBITMAP bmp, int x, int y) {
  if (!painter_ || !bmp) return FALSE;
  painter_->drawImage(x, y, ImageOf(bmp));
  return TRUE;
}

BOOL CDC::DrawBitmap(const CBitmap& bmp, int x, int y) {
  if (!painter_ || !bmp.valid()) return FALSE;
  painter_->drawImage(x, y, bmp.image());
  return TRUE;
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
  if (!painter_ || !icon) return FALSE;
  painter_->drawImage(x, y, ImageOf(icon));
  return TRUE;
}

COLORREF CDC::GetPixel(int x, int y) const {
  // Pixels can be read only from a selected bitmap; a window DC or a point outside the image
  // yields -1 cast to COLORREF.
  if (!bitmap_ || !bitmap_->valid()) return static_cast<COLORREF>(-1);
  const QImage& img = bitmap_->image();
  if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return static_cast<COLORREF>(-1);
  if (ownPainter_ && ownPainter_->isActive()) {
    // Pending drawing must reach the image before it is read.
    const_cast<QPainter*>(ownPainter_.get())->end();
    QColor c = img.pixelColor(x, y);
    // Reopens the same QPainter object, so painter_ keeps pointing at a live painter.
    const_cast<CDC*>(this)->ownPainter_->begin(&const_cast<CBitmap*>(bitmap_)->image());
    return colorref(c);
  }
  return colorref(img.pixelColor(x, y));
}

COLORREF CDC::SetPixel(int x, int y, COLORREF c) {
  if (painter_) {
    painter_->save();
    painter_->setPen(qcolor(c));
    painter_->drawPoint(x, y);
    painter_->restore();
  }
  return c;
}

int CDC::IntersectClipRect(int l, int t, int r, int b) {
  if (!painter_) return RGN_ERROR;
  // The first rectangle sets the clip and later ones can only narrow it.
  painter_->setClipRect(QRect(l, t, r - l, b - t), painter_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  return SIMPLEREGION;
}

int CDC::SelectClipRgn(const CRgn* rgn) {
  if (!painter_) return RGN_ERROR;
  if (!rgn) {
    painter_->setClipping(false);
    return NULLREGION;
  }
  painter_->setClipRegion(rgn->region());
  return rgn->isEmpty() ? NULLREGION : COMPLEXREGION;
}

int CDC::SaveDC() {
  if (painter_) painter_->save();
  // Returns the new depth, starting at 1, and counts even without a painter so SaveDC and
  // RestoreDC stay paired.
  return ++saveDepth_;
}

BOOL CDC::RestoreDC(int saved) {
  // Negative values count back from the top: at depth 3, -1 becomes 3 and pops one level. A
  // positive 1 at depth 3 pops all three. The test against zero below keeps restore() from
  // outrunning save().
  if (saved < 0) saved = saveDepth_ + saved + 1;
  while (saveDepth_ >= saved && saveDepth_ > 0) {
    if (painter_) painter_->restore();
    --saveDepth_;
  }
  return TRUE;
}

// ---- window DCs ----

CPaintDC::CPaintDC(CWnd* wnd) {
  QWidget* w = wnd ? wnd->widget() : nullptr;
  // A hidden or missing widget leaves the DC without a painter, so it can only measure. Create
  // this within the paint event, as Qt requires for painting on a widget.
  if (w && w->isVisible()) {
    ownPainter_ = std::make_unique<QPainter>(w);
    attachPainter(ownPainter_.get());
    painter_->setFont(w->font());
    // rcPaint is the whole widget, not just the damaged part.
    m_ps.rcPaint = RECT{0, 0, w->width(), w->height()};
  }
  if (wnd) {
    // The DC owns a copy of the window's font, so font_ stays valid for the DC's whole life.
    defaultFont_ = std::make_unique<CFont>(*wnd->GetFont());
    font_ = defaultFont_.get();
  }
  // Must follow attachPainter(), which sets the text colour from the pen.
  textColor_ = GetSysColor(COLOR_BTNTEXT);
}

CPaintDC::~CPaintDC() = default;

// No painter is opened: text is measured with a copy of the window's font and drawing calls paint
// nothing.
CClientDC::CClientDC(CWnd* wnd) : wnd_(wnd) {
  if (wnd) {
    defaultFont_ = std::make_unique<CFont>(*wnd->GetFont());
    font_ = defaultFont_.get();
  }
}

CClientDC::~CClientDC() {
  // Schedules a paint event in which the window draws itself. The CWnd must therefore outlive this
  // DC.
  if (wnd_ && wnd_->widget()) wnd_->widget()->update();
}

CMemDC::CMemDC(CDC* target, const RECT& rc) : target_(target), rc_(rc) {
  CreateCompatibleDC(target);
  // An empty rectangle gets no buffer and no painter, so drawing into it does nothing.
  if (rc_.Width() > 0 && rc_.Height() > 0) {
    buffer_.CreateBitmap(rc_.Width(), rc_.Height());
    buffer_.image().fill(QColor(qcolor(GetSysColor(COLOR_BTNFACE))));
    SelectObject(&buffer_);
    // Lets callers keep the target's coordinates: with rc starting at (10, 20), a point drawn at
    // (10, 20) lands on buffer pixel (0, 0).
    if (painter_) painter_->translate(-rc_.left, -rc_.top);
  }
  if (target && target->painter()) {
    defaultFont_ = std::make_unique<CFont>();
    // Selected through SelectObject so that the buffer's painter gets the target's current font
    // too.
    defaultFont_->setQFont(target->painter()->font());
    SelectObject(defaultFont_.get());
  }
}

CMemDC::~CMemDC() {
  // Ending here, before the copy, completes the drawing. It cannot wait for ~CDC, because buffer_
  // is destroyed before the base destructor runs. The target DC must still be alive at this point.
  if (ownPainter_ && ownPainter_->isActive()) ownPainter_->end();
  painter_ = nullptr;
  if (target_ && target_->painter() && buffer_.valid()) target_->painter()->drawImage(rc_.left, rc_.top, buffer_.image());
}

}  // namespace wc::ui
