// Painting: device contexts over QPainter, fonts, brushes, pens, bitmaps and
// regions, in the vocabulary the custom controls are written in.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/resource.h"
#include "platform/ui/winuser.h"

class QPainter;
class QImage;
class QFont;
class QRegion;
class QPixmap;

namespace wc::ui {

class CWnd;

// DrawText's prefix handling: every '&' goes except one directly followed by
// another '&' ("&File" -> "File", "a&&b" -> "a&b"). A plain scan; DrawText runs on
// every paint.
std::string StripPrefixMarks(const std::string& text);

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_NULL = 5;
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
inline constexpr int RGN_ERROR = 0;
inline constexpr UINT DT_LEFT = 0x0;
inline constexpr UINT DT_CENTER = 0x1;
inline constexpr UINT DT_RIGHT = 0x2;
inline constexpr UINT DT_VCENTER = 0x4;
inline constexpr UINT DT_BOTTOM = 0x8;
inline constexpr UINT DT_WORDBREAK = 0x10;
inline constexpr UINT DT_SINGLELINE = 0x20;
inline constexpr UINT DT_NOPREFIX = 0x800;
inline constexpr UINT DT_CALCRECT = 0x400;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = 5;
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int BLACK_BRUSH = 4;

// A colour of the desktop theme (the current Qt palette).
COLORREF GetSysColor(int index);

struct LOGFONT {
  LONG lfHeight = 0;  // negative: character height in pixels; positive: cell height
  LONG lfWidth = 0;
  LONG lfWeight = FW_NORMAL;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  std::string lfFaceName;
};

class CFont {
 public:
  CFont();
  ~CFont();
  CFont(const CFont&);
  CFont& operator=(const CFont&);
  BOOL CreateFontIndirect(const LOGFONT* lf);
  BOOL CreatePointFont(int tenthsOfPoint, const std::string& face);
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, const std::string& face);
  int GetLogFont(LOGFONT* lf) const;
  BOOL DeleteObject();
  bool valid() const;
  const QFont& qfont() const;
  void setQFont(const QFont& f);

 private:
  std::unique_ptr<QFont> font_;
};

class CBrush {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF c) { CreateSolidBrush(c); }
  BOOL CreateSolidBrush(COLORREF c) { color_ = c; hollow_ = false; valid_ = true; return TRUE; }
  BOOL CreateStockObject(int which);
  BOOL DeleteObject() { valid_ = false; return TRUE; }
  COLORREF color() const { return color_; }
  bool hollow() const { return hollow_; }
  bool valid() const { return valid_; }

 private:
  COLORREF color_ = 0;
  bool hollow_ = false;
  bool valid_ = false;
};
using HBRUSH = CBrush*;
// A shared stock brush (NULL_BRUSH / HOLLOW_BRUSH paints nothing).
HBRUSH GetStockBrush(int which);

class CPen {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF c) { CreatePen(style, width, c); }
  BOOL CreatePen(int style, int width, COLORREF c) { style_ = style; width_ = width; color_ = c; valid_ = true; return TRUE; }
  BOOL DeleteObject() { valid_ = false; return TRUE; }
  int style() const { return style_; }
  int width() const { return width_; }
  COLORREF color() const { return color_; }
  bool valid() const { return valid_; }

 private:
  int style_ = PS_SOLID, width_ = 1;
  COLORREF color_ = 0;
  bool valid_ = false;
};

struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;
  WORD bmPlanes = 1;
  WORD bmBitsPixel = 32;
};

class CDC;
// A bitmap object: loaded from the resources or created blank; holds its own image.
class CBitmap {
 public:
  CBitmap();
  ~CBitmap();
  CBitmap(const CBitmap&) = delete;
  CBitmap& operator=(const CBitmap&) = delete;
  BOOL LoadBitmap(UINT id);
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  BOOL CreateBitmap(int width, int height);
  BOOL Attach(HBITMAP handle);  // copies the resource image
  int GetBitmap(BITMAP* out) const;
  BOOL DeleteObject();
  bool valid() const;
  QImage& image();
  const QImage& image() const;

 private:
  std::unique_ptr<QImage> image_;
};

class CRgn {
 public:
  CRgn();
  ~CRgn();
  CRgn(const CRgn&) = delete;
  CRgn& operator=(const CRgn&) = delete;
  BOOL CreateRectRgn(int l, int t, int r, int b);
  BOOL CreateRectRgnIndirect(const RECT* rc);
  // Sets this region to a op b (RGN_OR, RGN_AND, ...); returns the region's kind.
  int CombineRgn(const CRgn* a, const CRgn* b, int mode);
  BOOL PtInRegion(int x, int y) const;
  BOOL DeleteObject();
  bool valid() const { return valid_; }
  bool isEmpty() const;
  int GetRgnBox(LPRECT rc) const;
  const QRegion& region() const;

 private:
  std::unique_ptr<QRegion> region_;
  bool valid_ = false;
};

// A device context: a painter over a window (CPaintDC, within OnPaint), over a
// bitmap (a memory DC made with CreateCompatibleDC), or a measuring context with
// no surface (CClientDC outside painting).
class CDC {
 public:
  CDC();
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // A memory DC; select a bitmap into it to draw on that bitmap.
  BOOL CreateCompatibleDC(CDC* other);
  BOOL DeleteDC();

  CBitmap* SelectObject(CBitmap* bmp);
  CFont* SelectObject(CFont* font);
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);

  COLORREF SetTextColor(COLORREF c);
  COLORREF GetTextColor() const { return textColor_; }
  COLORREF SetBkColor(COLORREF c);
  COLORREF GetBkColor() const { return bkColor_; }
  int SetBkMode(int mode);
  int GetBkMode() const { return bkMode_; }

  void FillSolidRect(const RECT& rc, COLORREF c);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
  int FillRect(const RECT* rc, CBrush* brush);
  void FrameRect(const RECT* rc, CBrush* brush);
  void Draw3dRect(const RECT& rc, COLORREF topLeft, COLORREF bottomRight);
  BOOL Rectangle(int l, int t, int r, int b);
  CPoint MoveTo(int x, int y);
  BOOL LineTo(int x, int y);
  BOOL TextOut(int x, int y, const std::string& text);
  int DrawText(const std::string& text, LPRECT rc, UINT format);
  CSize GetTextExtent(const std::string& text) const;
  BOOL BitBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, DWORD rop = SRCCOPY);
  BOOL StretchBlt(int x, int y, int cx, int cy, CDC* src, int sx, int sy, int scx, int scy, DWORD rop = SRCCOPY);
  BOOL DrawBitmap(HBITMAP bmp, int x, int y);
  BOOL DrawBitmap(const CBitmap& bmp, int x, int y);
  BOOL DrawIcon(int x, int y, HICON icon);
  COLORREF GetPixel(int x, int y) const;
  COLORREF SetPixel(int x, int y, COLORREF c);
  int IntersectClipRect(int l, int t, int r, int b);
  int IntersectClipRect(const RECT* rc) { return IntersectClipRect(rc->left, rc->top, rc->right, rc->bottom); }
  int SelectClipRgn(const CRgn* rgn);  // nullptr removes the clip
  int SaveDC();
  BOOL RestoreDC(int saved);

  // The painter of this DC, or nullptr for a measuring DC.
  QPainter* painter() const { return painter_; }

 protected:
  void attachPainter(QPainter* p);
  void applyFont();
  QPainter* painter_ = nullptr;
  std::unique_ptr<QPainter> ownPainter_;
  CBitmap* bitmap_ = nullptr;
  CFont* font_ = nullptr;
  CPen* pen_ = nullptr;
  CBrush* brush_ = nullptr;
  std::unique_ptr<CFont> defaultFont_;
  COLORREF textColor_ = 0;
  COLORREF bkColor_ = 0xFFFFFF;
  int bkMode_ = OPAQUE;
  CPoint pos_;
  int saveDepth_ = 0;
  bool isMemory_ = false;
};

struct PAINTSTRUCT {
  RECT rcPaint;
  BOOL fErase = FALSE;
};

// Painting inside OnPaint: a painter over the window's surface.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps;
};

// Outside painting: measures text with the window's font; drawing requests a repaint.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

 private:
  CWnd* wnd_;
};

// Flicker-free painting: draws into an off-screen image the size of rc and copies
// it onto the target DC when destroyed.
class CMemDC : public CDC {
 public:
  CMemDC(CDC* target, const RECT& rc);
  ~CMemDC() override;
  CMemDC* operator->() { return this; }

 private:
  CDC* target_;
  CRect rc_;
  CBitmap buffer_;
};

}  // namespace wc::ui
