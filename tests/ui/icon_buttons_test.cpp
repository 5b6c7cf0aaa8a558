/*
 * Tests the footer icon button and the sync button by grabbing them as images and reading pixels
 * back, then checks the icons shipped with the program. Each fixture test changes the working
 * directory into a temporary folder holding assets/icons with three generated SVGs: one filled
 * with currentColor, one with a fixed green and one with a fixed white; TearDown changes back so
 * later tests see the previous directory. The colour tests compare the colour a button reports for
 * its state with pixels of its grab, within a small per-channel tolerance for blending. The sync
 * button tests check the geometry of its icon and text rectangles and how disabling dims them.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include "ui/ui_styles.h"
#include "ui/widgets/footer_icon_button.h"
#include "ui/widgets/sync_button.h"

namespace tracknook {
namespace {

// An icon that fills its whole square, so the painted colour can be read back from pixels.
QByteArray solid_icon(const char* fill) {
  // The rect covers the whole 10 by 10 viewBox, so at any scale every pixel of the icon square
  // takes the fill; "currentColor" is the fill a button can replace with its state colour.
  return QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)") +
         R"(<rect width="10" height="10" fill=")" + fill + R"("/></svg>)";
}

// Runs each test in a fresh resource folder holding the given icons.
class IconButtonTest : public testing::Test {
 protected:
  void SetUp() override {
    // Checked first, because changing into a folder that was never created would send the icon
    // files somewhere else.
    ASSERT_TRUE(resources.isValid());
    previous_dir = QDir::currentPath();
    QDir(resources.path()).mkpath("assets/icons");
    // The buttons are built from bare file names and the icons are found under assets/icons
    // relative to the working directory, so this line is what points them at the files written
    // below; TearDown must restore previous_dir for the next test.
    QDir::setCurrent(resources.path());
    write_icon("tinted.svg", solid_icon("currentColor"));
    write_icon("fixed.svg", solid_icon("#00ff00"));
    // A white icon with no currentColor; the sync button tests read white at their icon centre.
    write_icon("update--rotate-cw.svg", solid_icon("#ffffff"));
  }
  void TearDown() override { QDir::setCurrent(previous_dir); }

  void write_icon(const QString& name, const QByteArray& svg) {
    QFile file(resources.filePath("assets/icons/" + name));
    // ASSERT here returns only from this helper, not from the test: a failed open leaves the icon
    // absent and the test fails later on its pixels instead.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(svg);
  }

  QTemporaryDir resources;
  QString previous_dir;
};

QColor pixel(const QImage& image, int x, int y) {
  return image.pixelColor(x, y);
}

// Compares colours channel by channel, allowing for rounding in blending.
bool near(const QColor& a, const QColor& b, int tolerance = 2) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// Mixes an opaque top colour over an opaque bottom at the given opacity, per channel and rounded;
// for example a channel of 255 at 0.45 over 0 gives qRound(114.75) = 115.
QColor blend(const QColor& top, qreal opacity, const QColor& bottom) {
  auto mix = [&](int t, int b) { return qRound(t * opacity + b * (1 - opacity)); };
  return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                mix(top.blue(), bottom.blue()));
}

TEST_F(IconButtonTest, FooterButtonIsAFixedSizeButtonThatNeverTakesFocus) {
  FooterIconButton button("tinted.svg", "translationButton");
  EXPECT_EQ(button.objectName(), "translationButton");
  EXPECT_EQ(button.size(), QSize(20, 20));
  EXPECT_EQ(button.minimumSize(), button.maximumSize());
  EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
}

TEST_F(IconButtonTest, FooterButtonPaintsTheColourOfItsStateInTheCentredSquare) {
  struct Case {
    const char* name;
    bool update_available;
    bool under_pointer;
    bool pressed;
    const char* expected;
  };
  // Being hovered or pressed decides the colour whatever updateAvailable says; the accent shows
  // only while idle.
  const Case cases[] = {
      {"idle", false, false, false, palette::TEXT_SECONDARY},
      {"idle with update", true, false, false, palette::ACCENT},
      {"hovered", false, true, false, palette::TEXT_HOVER},
      {"hovered with update", true, true, false, palette::TEXT_HOVER},
      {"pressed", false, true, true, palette::TEXT},
      {"pressed with update", true, true, true, palette::TEXT},
  };
  for (const Case& c : cases) {
    FooterIconButton button("tinted.svg", "updateButton");
    if (c.update_available) button.setProperty("updateAvailable", true);
    // WA_UnderMouse and setDown put the button into the hovered and pressed states without real
    // pointer events.
    button.setAttribute(Qt::WA_UnderMouse, c.under_pointer);
    button.setDown(c.pressed);
    EXPECT_EQ(button.icon_color(), c.expected) << c.name;

    const QImage image = button.grab().toImage();
    const QColor expected = palette_color(c.expected);
    // The icon square in the 20 by 20 button is centred: (20 - 14) / 2 = 3, so it covers pixels 3
    // to 16 on each axis and 10,10 lies inside.
    EXPECT_TRUE(near(pixel(image, 10, 10), expected)) << c.name;
    // The icon square is (3, 3, 14, 14): its corners are painted, the pixels just outside not.
    EXPECT_TRUE(near(pixel(image, 3, 3), expected)) << c.name;
    EXPECT_TRUE(near(pixel(image, 16, 16), expected)) << c.name;
    EXPECT_FALSE(near(pixel(image, 2, 2), expected)) << c.name;
    EXPECT_FALSE(near(pixel(image, 17, 17), expected)) << c.name;
  }
}

TEST_F(IconButtonTest, DisabledFooterButtonKeepsItsColourAtFortyPercent) {
  QWidget parent;
  // The stylesheet is set on the parent so the button is styled the way the window's buttons are.
  parent.setStyleSheet(MAIN_STYLESHEET);
  FooterIconButton button("tinted.svg", "updateButton", &parent);
  button.setProperty("updateAvailable", true);
  // Disabling the parent disables the button with it; the reported colour stays the accent and
  // only the opacity changes.
  parent.setEnabled(false);  // as during an orderly close
  EXPECT_EQ(button.icon_color(), palette::ACCENT);
  const QImage image = button.grab().toImage();
  // Nothing but the icon is painted, so the grab is transparent around it.
  EXPECT_EQ(pixel(image, 1, 1).alpha(), 0);
  const QColor icon = pixel(image, 10, 10);
  // Forty percent of 255 is 102, allowed one step either way for rounding.
  EXPECT_NEAR(icon.alpha(), 0.4 * 255, 1);
  EXPECT_TRUE(near(icon, palette_color(palette::ACCENT)));
}

TEST_F(IconButtonTest, FooterIconWithoutCurrentColorLooksTheSameInEveryState) {
  FooterIconButton button("fixed.svg", "updateButton");
  button.setProperty("updateAvailable", true);
  const QImage idle = button.grab().toImage();
  button.setAttribute(Qt::WA_UnderMouse, true);
  button.setDown(true);
  const QImage pressed = button.grab().toImage();
  // Nothing in this SVG can be replaced, so the idle and pressed grabs must match exactly.
  EXPECT_EQ(idle, pressed);
  EXPECT_TRUE(near(pixel(idle, 10, 10), QColor(0, 255, 0)));
}

TEST_F(IconButtonTest, MissingIconLeavesAnEmptyButton) {
  FooterIconButton button("absent.svg", "translationButton");
  const QImage image = button.grab().toImage();
  // With no icon file nothing is drawn, so the centre matches a corner pixel.
  EXPECT_EQ(image.pixelColor(10, 10), image.pixelColor(1, 1));
}

// The icon is 15 by 15, the gap to the text is 7 and the text keeps its full width, so the group
// is 22 plus the text width and is centred in 86: for empty text the icon starts at (86 - 22) / 2
// = 32.
TEST_F(IconButtonTest, SyncButtonCentresIconAndTextAsOneGroup) {
  SyncButton button;
  button.setFixedSize(86, 30);
  const QFontMetricsF metrics(button.font());
  const QString texts[] = {"Sync", "Syncing...", "", "Synchronising every folder"};
  for (const QString& text : texts) {
    button.setText(text);
    const qreal text_width = metrics.horizontalAdvance(text);
    const QRectF icon = button.icon_rect();
    const QRectF label = button.text_rect();
    EXPECT_EQ(icon.size(), QSizeF(15, 15));
    // (30 - 15) / 2 = 7.5, so the icon sits vertically centred in the 30-pixel height.
    EXPECT_DOUBLE_EQ(icon.top(), 7.5);
    EXPECT_DOUBLE_EQ(label.left() - icon.right(), 7);
    EXPECT_DOUBLE_EQ(label.width(), text_width);  // never elided
    EXPECT_EQ(label.height(), 30);
    // The group overflows, or leaves room, equally on both sides.
    EXPECT_NEAR(icon.left(), 86 - label.right(), 1e-9) << text.toStdString();
  }
  button.setText("");
  // With no text the icon centre is 32 + 7.5 = 39.5, which is 43 - 3.5: half of the 7-pixel gap
  // left of the button's middle.
  EXPECT_DOUBLE_EQ(button.icon_rect().center().x(), 43 - 3.5);
}

TEST_F(IconButtonTest, DisabledSyncButtonDimsIconAndTextButNotItsBackground) {
  QWidget parent;
  parent.setStyleSheet(MAIN_STYLESHEET);
  SyncButton button(&parent);
  button.setText("Syncing...");
  button.setFixedSize(86, 30);
  const QPoint icon_centre = button.icon_rect().center().toPoint();
  // At y = 3 the point lies above the icon, whose top is 7.5, and shows only the background.
  const QPoint background_point(43, 3);  // above icon and text

  const QImage enabled = button.grab().toImage();
  button.setEnabled(false);
  const QImage disabled = button.grab().toImage();

  const QColor control = palette_color(palette::CONTROL);
  EXPECT_TRUE(near(pixel(enabled, background_point.x(), background_point.y()), control));
  EXPECT_TRUE(near(pixel(disabled, background_point.x(), background_point.y()), control));
  EXPECT_TRUE(near(pixel(enabled, icon_centre.x(), icon_centre.y()), Qt::white));
  EXPECT_TRUE(
      near(pixel(disabled, icon_centre.x(), icon_centre.y()), blend(Qt::white, 0.45, control)));

  // The text is drawn in white, dimmed the same way.
  auto brightest_text_pixel = [&](const QImage& image) {
    // Clipped to the image so a text rectangle that overflows the button's edges is not read
    // outside the grab.
    const QRect text = button.text_rect().toAlignedRect().intersected(image.rect());
    int brightest = 0;
    for (int y = text.top(); y <= text.bottom(); ++y)
      for (int x = text.left(); x <= text.right(); ++x)
        brightest = std::max(brightest, image.pixelColor(x, y).red());
    return brightest;
  };
  EXPECT_GE(brightest_text_pixel(enabled), 240);
  EXPECT_NEAR(brightest_text_pixel(disabled), blend(Qt::white, 0.45, control).red(), 12);
}

// The icons shipped with the program: valid SVG, square, and tinted where the buttons expect.
TEST(ShippedIcons, AreSquareSvgsWithTheExpectedColouring) {
  struct Case {
    const char* file;
    bool tinted;
  };
  const Case cases[] = {{"translate.svg", true},
                        {"update--circle-arrow-up.svg", true},
                        {"update--rotate-cw.svg", false}};
  for (const Case& c : cases) {
    // TRACKNOOK_SOURCE_DIR points at the source tree, so these are the real assets rather than the
    // fixture's generated ones.
    QFile file(QStringLiteral(TRACKNOOK_SOURCE_DIR "/assets/icons/") + c.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.file;
    const QByteArray svg = file.readAll();
    EXPECT_EQ(svg.contains("currentColor"), c.tinted) << c.file;
    // The replacement is made on a copy, so the currentColor check above reads the file as
    // shipped; the renderer is given a concrete colour in its place.
    QSvgRenderer renderer(QByteArray(svg).replace("currentColor", "#8e8e93"));
    ASSERT_TRUE(renderer.isValid()) << c.file;
    EXPECT_EQ(renderer.viewBoxF().width(), renderer.viewBoxF().height()) << c.file;
  }
  const QImage app_icon(QStringLiteral(TRACKNOOK_SOURCE_DIR "/icon.png"));
  ASSERT_FALSE(app_icon.isNull());
  EXPECT_EQ(app_icon.width(), app_icon.height());
  // The application icon must be square and at least 152 pixels wide.
  EXPECT_GE(app_icon.width(), 152);
}

}  // namespace
}  // namespace tracknook
