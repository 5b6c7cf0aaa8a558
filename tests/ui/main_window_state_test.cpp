// Remembered window state: restore order and fallbacks, the language toggle, the column-order
// rules and the logical size across a screen change.
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

#include "core/database/option_labels.h"
#include "main_window_fixture.h"

namespace tracknook::test {
namespace {

using W = TrackNookWindow;

// Returns the stored column order as the comma-joined text of logical indexes, or an empty string
// when nothing has been stored yet.
QString stored_column_order() {
  return get_app_preference(TRACKNOOK_CONFIG, "column_order", QString()).value_or(QString());
}

// Reads the header from left to right and collects the logical index shown at each visual
// position, so an unmoved table gives DEFAULT_ORDER.
QList<int> column_order(const TrackNookWindow& window) {
  QList<int> order;
  const QHeaderView* header = window.table->horizontalHeader();
  for (int visual = 0; visual < header->count(); ++visual)
    order << header->logicalIndex(visual);
  return order;
}

// Ten columns, each shown at its own logical position.
const QList<int> DEFAULT_ORDER = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// Of the four projects, only "drum fav.als" and "bass fav.als" are both Mixing and favourites.
// Because the search is not restored, "bass fav.als" still appears, while "drum plain.als" (not a
// favourite) and "drum demo.als" (Demo) stay hidden.
TEST_F(MainWindowTest, RestoresSearchQuickSelectorAndFavouritesFromTheLastClose) {
  add_project({.name = "drum fav.als", .tag = "Mixing", .favorite = 1});
  add_project({.name = "drum plain.als", .tag = "Mixing"});
  add_project({.name = "bass fav.als", .tag = "Mixing", .favorite = 1});
  add_project({.name = "drum demo.als", .tag = "Demo", .favorite = 1});
  {
    auto window = open_window();
    window->show();
    window->search_input->setText("drum");
    window->status_combo->setCurrentIndex(window->status_combo->findData("Mixing"));
    window->favorites_button->click();
    ASSERT_TRUE(window->close());
  }
  auto window = open_window();
  // The search starts empty: a filter nobody remembers typing would hide projects.
  EXPECT_EQ(window->search_input->text(), "");
  EXPECT_EQ(window->status_combo->currentData(), "Mixing");
  EXPECT_TRUE(window->favorites_button->isChecked());
  EXPECT_EQ(window->favorites_button->text(), "★");
  EXPECT_EQ(column(*window, W::COL_NAME), QStringList({"drum fav.als", "bass fav.als"}));
}

TEST_F(MainWindowTest, RemembersGeometryColumnWidthsAndSortButNotTheSearch) {
  for (const char* name : {"b.als", "a.als", "c.als"})
    add_project({.name = name});
  QRect geometry;
  {
    auto window = open_window();
    window->show();
    window->setGeometry(QRect(40, 50, 1240, 640));
    QCoreApplication::processEvents();
    // Reads the geometry back after the events are processed, because the platform may adjust the
    // requested rectangle; only its size is compared later.
    geometry = window->geometry();
    window->table->setColumnWidth(W::COL_FOLDER, 101);
    window->on_sort_column_clicked(W::COL_NAME);  // descending first
    window->search_input->setText("a");
    ASSERT_TRUE(window->close());
  }
  auto window = open_window();
  window->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(window->size(), geometry.size());
  EXPECT_EQ(window->table->columnWidth(W::COL_FOLDER), 101);
  EXPECT_EQ(window->table->horizontalHeader()->sortIndicatorSection(), W::COL_NAME);
  EXPECT_EQ(window->table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
  // Reverse name order shows that the descending sort came back with the indicator, not just the
  // indicator itself.
  EXPECT_EQ(column(*window, W::COL_NAME), QStringList({"c.als", "b.als", "a.als"}));
  EXPECT_EQ(window->search_input->text(), "");

  // Escape in the search field clears it; the field has a clear button.
  EXPECT_TRUE(window->search_input->isClearButtonEnabled());
  window->search_input->setText("b");
  QTest::keyClick(window->search_input, Qt::Key_Escape);
  EXPECT_EQ(window->search_input->text(), "");
}

TEST_F(MainWindowTest, FirstStartFollowsTheSystemLanguageAndQtsOwnTextsFollowTheWindow) {
  // No stored choice: the system's locale decides.
  ui_settings().remove("language");
  auto window = open_window();
  EXPECT_EQ(window->language, W::system_language());

  // Qt's own buttons follow the window into Chinese.
  window->set_language("zh");
  // Qt's own strings, looked up under the QPlatformTheme context, change only if the window
  // installed Qt's translation along with its own.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "取消");
  EXPECT_EQ(ui_settings().value("language").toString(), "zh");
  window->set_language("en");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

// An unknown non-empty value falls to "All" and ignores the index. An empty or missing value uses
// the index, where index 0 is "All", so index 2 lands on DEFAULT_STATUS_OPTIONS[1]. An index past
// the end leaves no entry selected.
TEST_F(MainWindowTest, StoredQuickSelectorEntryFallsBackByValueThenIndex) {
  const struct {
    const char* name;
    QVariant status_value;
    QVariant status_index;
    QVariant expected_data;  // invalid: no entry selected
  } cases[] = {
      {"value not among the entries", "Vanished", 3, "All"},
      {"value wins over index", "Mixing", 1, "Mixing"},
      {"empty value, index used", "", 2, DEFAULT_STATUS_OPTIONS[1]},
      {"missing value, index used", QVariant(), 1, DEFAULT_STATUS_OPTIONS[0]},
      {"index past the end", "", 99, QVariant()},
  };
  for (const auto& c : cases) {
    QSettings settings = ui_settings();
    // Each case starts from empty settings, so no key from the previous case leaks into it.
    settings.clear();
    // The missing-value case writes no key at all, which is a different stored state from an empty
    // string.
    if (c.status_value.isValid()) settings.setValue("status_value", c.status_value);
    settings.setValue("status_index", c.status_index);
    // Flushes the values to storage before the window reads them.
    settings.sync();
    auto window = open_window();
    EXPECT_EQ(window->status_combo->currentData(), c.expected_data) << c.name;
  }
}

// The button and toggle_language() switch in both directions, and table cells such as the status
// text are retranslated without a refresh.
TEST_F(MainWindowTest, LanguageToggleIsStoredAtOnceAndSwitchesEveryText) {
  add_project({.name = "a.als", .tag = "Released"});
  auto window = open_window();
  window->translation_button->click();
  EXPECT_EQ(ui_settings().value("language").toString(), "zh");  // stored before any close
  EXPECT_EQ(window->manage_button->text(), "管理文件夹");
  EXPECT_EQ(window->status_combo->itemText(0), "全部");
  EXPECT_EQ(window->table->item(0, W::COL_STATUS)->text(), "已发行");
  EXPECT_EQ(window->translation_button->toolTip(), "切换为英文");
  window->toggle_language();
  EXPECT_EQ(ui_settings().value("language").toString(), "en");
  EXPECT_EQ(window->table->item(0, W::COL_STATUS)->text(), "Released");
}

TEST_F(MainWindowTest, FirstThreeColumnsSnapBackAndOtherMovesAreStoredAtOnce) {
  auto window = open_window();
  QHeaderView* header = window->table->horizontalHeader();

  // Name is one of the first three columns, so moving it to position 6 is undone. Moving BPM to
  // position 0 would push those three right, so it is undone as well, and neither move stores
  // anything.
  header->moveSection(header->visualIndex(W::COL_NAME), 6);
  EXPECT_EQ(column_order(*window), DEFAULT_ORDER);
  header->moveSection(header->visualIndex(W::COL_BPM), 0);
  EXPECT_EQ(column_order(*window), DEFAULT_ORDER);
  EXPECT_EQ(stored_column_order(), "");

  // Modified between Folder and BPM.
  header->moveSection(header->visualIndex(W::COL_MODIFIED), 4);
  // Folder is logical 3 and BPM logical 4, so dropping Modified (logical 9) at visual 4 gives this
  // order, stored as "0,1,2,3,9,4,5,6,7,8".
  const QList<int> moved = {0, 1, 2, 3, 9, 4, 5, 6, 7, 8};
  EXPECT_EQ(column_order(*window), moved);
  EXPECT_EQ(stored_column_order(), "0,1,2,3,9,4,5,6,7,8");
  // Destroys the window so the next one must rebuild the order from the stored preference alone.
  window.reset();
  EXPECT_EQ(column_order(*open_window()), moved);
}

// A stored order is used only if, after empty pieces are dropped, it has ten numbers covering 0 to
// 9 exactly once and starting 0, 1, 2. For example, "0,1,2,,9,8,7,6,5,4,3," splits into twelve
// pieces; two are empty, leaving a valid ten.
TEST_F(MainWindowTest, OnlyAValidStoredColumnOrderIsRestored) {
  const struct {
    const char* stored;
    QList<int> expected;
  } cases[] = {
      {"0,1,2,9,8,7,6,5,4,3", {0, 1, 2, 9, 8, 7, 6, 5, 4, 3}},
      {"0,1,2,,9,8,7,6,5,4,3,", {0, 1, 2, 9, 8, 7, 6, 5, 4, 3}},  // empty pieces are dropped
      {"0,1,2,3,4,5,6,7,8", DEFAULT_ORDER},                       // nine entries
      {"0,1,2,3,4,5,6,7,8,8", DEFAULT_ORDER},                     // a repeated index
      {"0,1,2,3,4,5,6,7,8,x", DEFAULT_ORDER},                     // a letter
      {"0,1,2,3,4,5,6,7,8,10", DEFAULT_ORDER},                    // out of range
      {"1,0,2,3,4,5,6,7,8,9", DEFAULT_ORDER},                     // does not begin 0, 1, 2
      {"3,4,5,6,7,8,9,0,1,2", DEFAULT_ORDER},
  };
  for (const auto& c : cases) {
    // Each case overwrites the preference before a fresh window reads it.
    set_app_preference(TRACKNOOK_CONFIG, "column_order", c.stored);
    EXPECT_EQ(column_order(*open_window()), c.expected) << c.stored;
  }
}

TEST_F(MainWindowTest, ScreenChangeKeepsTheLogicalSizeWithinTheScreenAndAboveTheMinimum) {
  auto window = open_window();
  window->show();
  // The expected size is the starting size clipped to this screen's available area and then raised
  // to at least 800x500. The second case starts 300 pixels larger each way, so it ends at the
  // available size.
  const QSize available = window->screen()->availableGeometry().size();
  const struct {
    QSize before;
    QSize expected;
  } cases[] = {
      {{1200, 700}, QSize(1200, 700).boundedTo(available).expandedTo({800, 500})},
      {{available.width() + 300, available.height() + 300}, available.expandedTo(QSize(800, 500))},
  };
  for (const auto& c : cases) {
    window->resize(c.before);
    QCoreApplication::processEvents();
    // Sends Qt's internal screen-change event straight to the window, simulating a move to another
    // screen.
    QEvent change(QEvent::ScreenChangeInternal);
    QCoreApplication::sendEvent(window.get(), &change);
    // The platform keeps the physical size, so the logical size changes; the window restores it.
    window->resize(c.before * 3 / 4);
    // Polls for up to a second instead of reading the size once, and on failure prints the actual
    // and expected sizes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->size() == c.expected; }, 1000))
        << window->size().width() << "x" << window->size().height() << " expected "
        << c.expected.width() << "x" << c.expected.height();
  }
}

}  // namespace
}  // namespace tracknook::test
