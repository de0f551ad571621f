// Renders the program's icons into an icon-theme tree for installation:
//   wcicons OUTDIR
// writes OUTDIR/hicolor/NxN/apps/NAME.png for the usual bitmap sizes and
// OUTDIR/hicolor/scalable/apps/NAME.svg for the application icon (wcpanel) and the
// notification area's link-state icons, all from the program's own drawing.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "platform/base/toolopts.h"
#include "res/app_icon.h"

namespace {

// Pixel sizes of the square PNGs. Each one becomes its own folder, so 48 goes to
// hicolor/48x48/apps.
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Draws the icon afresh at this size instead of shrinking a larger bitmap. Returns false if the
// image can't be saved.
bool writePng(const std::filesystem::path& dir, int size, const wc::res::ThemeIcon& icon) {
  std::filesystem::create_directories(dir);
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory; the fill makes the undrawn parts transparent.
  img.fill(Qt::transparent);
  {
    // The painter has its own block so that it has finished with the image before the image is
    // saved.
    QPainter p(&img);
    // Maps the drawing's kAppIconUnits square onto the bitmap. The division is done in double, as
    // an integer quotient would lose its fraction.
    p.scale(double(size) / wc::res::kAppIconUnits, double(size) / wc::res::kAppIconUnits);
    icon.draw(p);
  }
  return img.save(QString::fromStdString((dir / (std::string(icon.themeName) + ".png")).string()), "PNG");
}

bool writeSvg(const std::filesystem::path& dir, const wc::res::ThemeIcon& icon) {
  std::filesystem::create_directories(dir);
  QSvgGenerator svg;
  svg.setFileName(QString::fromStdString((dir / (std::string(icon.themeName) + ".svg")).string()));
  svg.setSize(QSize(wc::res::kAppIconUnits, wc::res::kAppIconUnits));
  // The view box equals the drawing's own units, so no scaling is needed here. Size, view box and
  // title have to be set before painting begins.
  svg.setViewBox(QRect(0, 0, wc::res::kAppIconUnits, wc::res::kAppIconUnits));
  svg.setTitle(QString::fromLatin1(icon.themeName));
  QPainter p;
  // Opens the output file, so a path that can't be written is noticed here.
  if (!p.begin(&svg)) return false;
  icon.draw(p);
  return p.end();
}

}  // namespace

constexpr char kUsage[] =
    "usage: wcicons [--] OUTDIR\n"
    "       wcicons --help | --version\n"
    "Writes the application icon and the notification area's link-state icons as\n"
    "OUTDIR/hicolor/NxN/apps/NAME.png and OUTDIR/hicolor/scalable/apps/NAME.svg\n"
    "(NAME: wcpanel, wcpanel-link-best, -good, -weak, -none).\n";

// Exit status: 0 when all icons are written, 1 at the first one that fails (those before it stay
// on disk), 2 for a usage error.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    wc::PrintToolVersion("wcicons");
    return 0;
  }
  if (!args.empty() && args[0] == "--") {
    // After "--" the next argument is a folder even if it starts with a dash. "--" alone leaves no
    // argument and ends in the usage text.
    args.erase(args.begin());
  } else if (!args.empty() && wc::LooksLikeOption(args[0])) {
    std::fprintf(stderr, "wcicons: unknown option %s (write ./%s for a folder of that name)\n", args[0].c_str(),
                 args[0].c_str());
    return 2;
  }
  if (args.size() != 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Must come before QGuiApplication, which picks its platform plugin on construction; with
  // "offscreen" the tool runs without a display, as in a package build.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt is shown only the program name, so it can't take OUTDIR for one of its own options.
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  const std::filesystem::path out = std::filesystem::path(args[0]) / "hicolor";
  for (int i = 0; i < wc::res::kThemeIconCount; ++i) {
    const wc::res::ThemeIcon& icon = wc::res::ThemeIcons()[i];
    for (int size : kSizes) {
      const std::string name = std::to_string(size) + "x" + std::to_string(size);
      if (!writePng(out / name / "apps", size, icon)) {
        std::fprintf(stderr, "wcicons: cannot write the %s %s icon\n", name.c_str(), icon.themeName);
        return 1;
      }
    }
    if (!writeSvg(out / "scalable" / "apps", icon)) {
      std::fprintf(stderr, "wcicons: cannot write the scalable %s icon\n", icon.themeName);
      return 1;
    }
  }
  return 0;
}
