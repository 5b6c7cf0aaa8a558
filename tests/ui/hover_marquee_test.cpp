#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <memory>

#include "ui/widgets/hover_marquee_delegate.h"
#include "ui/widgets/marquee_table_widget.h"

namespace tracknook {

// Drives the delegate's timer callbacks directly, so a test need not wait for real ticks.
struct HoverMarqueeDelegateTestAccess {
  static void start_scrolling(HoverMarqueeDelegate& delegate) { delegate._start_scrolling(); }
  static void advance(HoverMarqueeDelegate& delegate) { delegate._advance(); }
};

namespace {

using Access = HoverMarqueeDelegateTestAccess;

const QString LONG_NAME = "An extremely long project name that cannot fit in its column.als";
const QString OTHER_LONG_NAME = "Another very long project name that overflows the column.logicx";
const QString SHORT_NAME = "Beat.als";
constexpr int NAME_COLUMN_WIDTH = 160;

// A table laid out like the window's: the Name column is 2 and is served by the marquee.
class HoverMarqueeTest : public testing::Test {
 protected:
  void SetUp() override {
    table = std::make_unique<MarqueeTableWidget>(0, 4);
    delegate = std::make_unique<HoverMarqueeDelegate>(table.get());
    table->setItemDelegateForColumn(2, delegate.get());
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setColumnWidth(2, NAME_COLUMN_WIDTH);
    table->resize(600, 300);
    fill({LONG_NAME, SHORT_NAME, OTHER_LONG_NAME});
    table->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(table.get()));
  }

  void fill(const QStringList& names) {
    table->setRowCount(0);
    for (const QString& name : names) {
      const int row = table->rowCount();
      table->insertRow(row);
      for (int column = 0; column < table->columnCount(); ++column)
        table->setItem(row, column,
                       new QTableWidgetItem(column == 2 ? name : QString("cell %1").arg(row)));
    }
  }

  QModelIndex cell(int row, int column = 2) const { return table->model()->index(row, column); }

  void move_to(const QPoint& position) {
    QMouseEvent move(QEvent::MouseMove, position, table->viewport()->mapToGlobal(position),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &move);
  }
  void move_to(const QModelIndex& index) { move_to(table->visualRect(index).center()); }

  QImage cell_picture(const QModelIndex& index) {
    return table->viewport()->grab(table->visualRect(index)).toImage();
  }

  void scroll(const QModelIndex& index) {
    move_to(index);
    Access::start_scrolling(*delegate);
    ASSERT_TRUE(delegate->scrolling());
  }

  std::unique_ptr<MarqueeTableWidget> table;
  std::unique_ptr<HoverMarqueeDelegate> delegate;
};

TEST_F(HoverMarqueeTest, TurnsOnMouseTrackingAndAnnouncesResizes) {
  EXPECT_TRUE(table->viewport()->hasMouseTracking());
  QSignalSpy resized(table.get(), &MarqueeTableWidget::resized);
  table->resize(640, 320);
  EXPECT_EQ(resized.count(), 1);
}

TEST_F(HoverMarqueeTest, OnlyNamesWiderThanTheColumnLessSixteenPixelsWaitToScroll) {
  const int space = NAME_COLUMN_WIDTH - 16;
  // Names measured against the space: one pixel more than fits, exactly fits, shorter.
  QString exact = "W";
  while (table->fontMetrics().horizontalAdvance(exact + "i") <= space)
    exact += "i";
  table->setColumnWidth(2, table->fontMetrics().horizontalAdvance(exact) + 16);
  fill({exact, exact + "i", SHORT_NAME});
  table->item(1, 1)->setText(LONG_NAME);

  struct Case {
    const char* name;
    QModelIndex index;
    bool waits;
  };
  const Case cases[] = {{"exactly as wide as the space", cell(0), false},
                        {"wider than the space", cell(1), true},
                        {"short", cell(2), false},
                        {"long name in another column", cell(1, 1), false}};
  for (const Case& c : cases) {
    move_to(c.index);
    EXPECT_EQ(delegate->waiting(), c.waits) << c.name;
    EXPECT_EQ(delegate->hovered() == c.index, c.waits) << c.name;
    move_to(QPoint(table->viewport()->width() - 2, table->viewport()->height() - 2));  // no cell
    EXPECT_FALSE(delegate->hovered().isValid()) << c.name;
  }
}

TEST_F(HoverMarqueeTest, MovingWithinTheSameNameKeepsTheDelayRunning) {
  const QRect rect = table->visualRect(cell(0));
  move_to(rect.topLeft() + QPoint(20, 5));
  QTest::qWait(400);
  move_to(rect.bottomRight() - QPoint(20, 5));
  QTest::qWait(250);  // 650 ms since the first movement, 250 since the second
  EXPECT_TRUE(delegate->scrolling());
  EXPECT_FALSE(delegate->waiting());
}

TEST_F(HoverMarqueeTest, AnotherLongNameStopsTheFirstAndStartsAFreshDelay) {
  const QImage elided = cell_picture(cell(0));
  scroll(cell(0));
  Access::advance(*delegate);
  EXPECT_NE(cell_picture(cell(0)), elided);

  move_to(cell(2));
  EXPECT_EQ(delegate->hovered(), cell(2));
  EXPECT_TRUE(delegate->waiting());
  EXPECT_FALSE(delegate->scrolling());
  EXPECT_EQ(delegate->scroll_offset(), 0);
  EXPECT_EQ(cell_picture(cell(0)), elided);
}

TEST_F(HoverMarqueeTest, LeavingTheTableOrItsCellsEndsTheHover) {
  // The viewport alone is left when the pointer moves onto the header or a scroll bar.
  for (QWidget* left : {static_cast<QWidget*>(table.get()), table->viewport()}) {
    scroll(cell(0));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(left, &leave);
    EXPECT_FALSE(delegate->hovered().isValid());
    EXPECT_FALSE(delegate->scrolling());
    EXPECT_FALSE(delegate->waiting());
    EXPECT_EQ(delegate->scroll_offset(), 0);
  }
}

TEST_F(HoverMarqueeTest, ScrollsOnePixelPerTickAndLoopsSeamlessly) {
  move_to(cell(0));
  const QImage elided = cell_picture(cell(0));
  Access::start_scrolling(*delegate);
  ASSERT_TRUE(delegate->scrolling());
  EXPECT_EQ(delegate->scroll_offset(), 0);
  const QImage unmoved = cell_picture(cell(0));  // full text from its start, clipped

  Access::advance(*delegate);
  EXPECT_EQ(delegate->scroll_offset(), 1);
  const QImage first_frame = cell_picture(cell(0));
  EXPECT_NE(first_frame, elided);
  // Inside the text area (inset 8 pixels each side) the picture moved one pixel to the left.
  for (int y = 0; y < first_frame.height(); ++y)
    for (int x = 8; x < first_frame.width() - 9; ++x)
      ASSERT_EQ(first_frame.pixel(x, y), unmoved.pixel(x + 1, y)) << x << "," << y;

  const int cycle = table->fontMetrics().horizontalAdvance(LONG_NAME) + HoverMarqueeDelegate::gap;
  for (int tick = 1; tick < cycle; ++tick)
    Access::advance(*delegate);
  EXPECT_EQ(delegate->scroll_offset(), 0);
  EXPECT_EQ(cell_picture(cell(0)), unmoved);
  Access::advance(*delegate);
  EXPECT_EQ(cell_picture(cell(0)), first_frame);
}

TEST_F(HoverMarqueeTest, RefillingTheTableEndsTheHoverAtTheNextTick) {
  scroll(cell(0));
  fill({LONG_NAME, SHORT_NAME, OTHER_LONG_NAME});
  Access::advance(*delegate);
  EXPECT_FALSE(delegate->hovered().isValid());
  EXPECT_FALSE(delegate->scrolling());
  EXPECT_FALSE(delegate->waiting());
}

TEST_F(HoverMarqueeTest, SortingCarriesTheScrollingNameWithItsRow) {
  scroll(cell(0));
  table->sortItems(2, Qt::DescendingOrder);  // the long name moves off row 0
  ASSERT_NE(delegate->hovered().row(), 0);
  EXPECT_EQ(delegate->hovered().data().toString(), LONG_NAME);
  EXPECT_TRUE(delegate->scrolling());
}

TEST_F(HoverMarqueeTest, SelectedNameIsDrawnInTheHighlightedTextColour) {
  QPalette colours = table->palette();
  colours.setColor(QPalette::Text, Qt::green);
  colours.setColor(QPalette::HighlightedText, Qt::red);
  colours.setColor(QPalette::Highlight, Qt::blue);
  table->setPalette(colours);
  table->selectRow(0);

  auto count = [](const QImage& image, QColor colour) {
    int found = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        found += image.pixelColor(x, y) == colour;
    return found;
  };
  const QImage elided = cell_picture(cell(0));
  EXPECT_GT(count(elided, Qt::red), 0);
  EXPECT_EQ(count(elided, Qt::green), 0);
  scroll(cell(0));
  Access::advance(*delegate);
  const QImage scrolling = cell_picture(cell(0));
  EXPECT_GT(count(scrolling, Qt::red), 0);
  EXPECT_EQ(count(scrolling, Qt::green), 0);
  // An unselected name keeps the ordinary text colour.
  EXPECT_GT(count(cell_picture(cell(2)), Qt::green), 0);
}

// Other cells cut a long text short; a tooltip request over one shows the whole text, over a cell
// that fits (or a name cell, which scrolls instead) none.
TEST_F(HoverMarqueeTest, CutShortCellsOtherThanNamesShowTheirTextInATooltip) {
  table->item(0, 1)->setText("FL Studio (Beta)");
  table->item(1, 1)->setText("Logic");
  table->setColumnWidth(1, 60);
  // The tooltip shown after a request over the cell; empty when none shows (tooltips fade in and
  // out, so both ways are waited for).
  const auto tooltip_over = [&](const QModelIndex& index) {
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    const QPoint at = table->visualRect(index).center();
    QHelpEvent request(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &request);
    // Times out where no tooltip is due; the caller checks which.
    static_cast<void>(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 200));
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tooltip_over(cell(0, 1)), "FL Studio (Beta)");
  EXPECT_EQ(tooltip_over(cell(1, 1)), "");
  EXPECT_EQ(tooltip_over(cell(0)), "");
  table->setColumnWidth(1, 200);
  EXPECT_EQ(tooltip_over(cell(0, 1)), "");
}

TEST_F(HoverMarqueeTest, PendingTimersOutliveNeitherTheTableNorTheDelegate) {
  move_to(cell(0));  // delay pending
  table.reset();     // the view goes first, as when the window closes
  Access::start_scrolling(*delegate);
  Access::advance(*delegate);
  EXPECT_FALSE(delegate->hovered().isValid());
  EXPECT_FALSE(delegate->scrolling());

  SetUp();
  scroll(cell(0));
  delegate.reset();
  table.reset();
  QTest::qWait(2 * HoverMarqueeDelegate::tick_ms);  // no callback may arrive
}

}  // namespace
}  // namespace tracknook
