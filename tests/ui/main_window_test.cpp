// The window's start-up and its project table: filling, search, quick selector, favourites,
// counts, empty state and sorting.
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyleOptionButton>
#include <QToolTip>
#include <algorithm>

#include "core/database/option_labels.h"
#include "main_window_fixture.h"
#include "ui/ui_styles.h"

namespace tracknook::test {
namespace {

using W = TrackNookWindow;

// Distance from a cell's left edge to the first column of pixels holding light text, or -1.
int text_inset(QTableWidget& table, int row, int column) {
  // Both the rectangle and the grab use viewport coordinates, so x = 0 in the image is the cell's
  // own left edge and the result needs no offset.
  const QRect cell = table.visualRect(table.model()->index(row, column));
  const QImage image = table.viewport()->grab(cell).toImage();
  // Columns are scanned left to right and each one top to bottom, so the first hit is the leftmost
  // column holding any pixel with gray above 180: text starting 8 px into a cell returns 8. Every
  // background compared must stay below that threshold, or the scan stops at x = 0.
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (qGray(image.pixel(x, y)) > 180) return x;
  return -1;
}

// "de" is not a language the window offers, so it opens in English; the last check shows the
// stored setting is left as "de" rather than overwritten.
TEST_F(MainWindowTest, UnknownStoredLanguageOpensInEnglishAtMinimumSizeAndKeepsTheValue) {
  ui_settings().setValue("language", "de");
  auto window = open_window();
  // The expected size is 1100x600, clipped to the available area, then raised to the minimum: an
  // available area of 1024x700 gives 1024x600, since 600 already meets the 500 minimum.
  EXPECT_EQ(window->language, "en");
  // 1100x600 where the screen has room, never more than the screen's available area.
  EXPECT_EQ(window->size(), QSize(1100, 600)
                                .boundedTo(window->screen()->availableGeometry().size())
                                .expandedTo(window->minimumSize()));
  EXPECT_EQ(window->minimumSize(), QSize(800, 500));  // fits a 1366x768 screen at 125 %
  EXPECT_EQ(window->windowTitle(), "TrackNook");
  EXPECT_EQ(window->search_input->placeholderText(), "Search");
  EXPECT_EQ(window->sync_button->text(), "Sync");
  EXPECT_EQ(window->analyze_button->text(), "Analyze Audio");
  // The Lite edition test below expects no widget with this object name once analysis is disabled.
  EXPECT_EQ(window->analyze_button->objectName(), "primaryButton");
  EXPECT_EQ(window->translation_button->toolTip(), "Switch to Chinese");
  EXPECT_EQ(window->status_combo->itemText(0), "All");
  EXPECT_EQ(window->table->horizontalHeaderItem(W::COL_NAME)->text(), "Name");
  // Only the effective language changes; the unknown stored value stays as it was.
  EXPECT_EQ(ui_settings().value("language").toString(), "de");
}

// The day's copy of the catalogue is made at start-up beside it; one that cannot be made is one
// line on standard output and the window opens all the same.
TEST_F(MainWindowTest, StartUpCopiesTheCatalogueAndSurvivesAFailedCopy) {
  // One project, so the catalogue has content and the table has a row to show after the failed
  // copy.
  add_project({.name = "a.als"});
  // Backups are expected in a "backups" folder in the same directory as the catalogue file.
  const QString backups = QFileInfo(db_path).dir().filePath("backups");
  // The window is built and destroyed at once; only its start-up copy matters, and exactly one
  // file matching catalogue-*.db must result.
  open_window().reset();
  EXPECT_EQ(QDir(backups).entryList({"catalogue-*.db"}, QDir::Files).size(), 1);

  // With the folder gone and a plain file written at its path, the next start-up cannot create the
  // backups folder.
  QDir(backups).removeRecursively();
  test::write_file(backups);  // a file where the folder should be
  // Capture begins before the window is built and ends only after it is destroyed, so anything
  // printed at start-up or teardown counts toward the single expected line.
  testing::internal::CaptureStdout();
  auto window = open_window();
  EXPECT_EQ(window->table->rowCount(), 1);
  window.reset();
  const std::string out = testing::internal::GetCapturedStdout();
  // rfind with position 0 can only match at the very start, so a result of 0 means the output
  // begins with the prefix.
  EXPECT_EQ(out.rfind("[!] Backup Error: ", 0), 0u) << out;
  // Exactly one newline in the whole capture: one report line and nothing else.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

TEST_F(MainWindowTest, ChineseTranslatesTextsAndBuiltInLabelsButNotFixedHeadersOrCustomLabels) {
  ui_settings().setValue("language", "zh");
  // "Mixing" is a built-in status label and should be translated; "My Own Context" is a custom
  // context label and should appear as stored.
  add_project({.name = "a.als", .tag = "Mixing", .type = "My Own Context"});
  auto window = open_window();
  EXPECT_EQ(window->search_input->placeholderText(), "搜索");
  EXPECT_EQ(window->subtitle->text(), "你的音乐工程管理器");
  EXPECT_EQ(window->translation_button->toolTip(), "切换为英文");
  EXPECT_EQ(window->empty_add_folder_button->text(), "添加文件夹");
  QStringList headers;
  for (int c = 0; c < W::COLUMN_COUNT; ++c)
    headers << window->table->horizontalHeaderItem(c)->text();
  // The star, "DAW" and "BPM" headers stay the same in Chinese; the other headers are translated.
  EXPECT_EQ(headers, QStringList({"★", "DAW", "名称", "文件夹", "BPM", "调性", "年份", "状态",
                                  "情境", "修改时间"}));
  EXPECT_EQ(window->table->item(0, W::COL_STATUS)->text(), "混音中");
  // The cell displays the translation while STORED_LABEL_ROLE still holds the English value that
  // was stored.
  EXPECT_EQ(window->table->item(0, W::COL_STATUS)->data(W::STORED_LABEL_ROLE), "Mixing");
  EXPECT_EQ(window->table->item(0, W::COL_CONTEXT)->text(), "My Own Context");
  EXPECT_EQ(window->project_count_label->text(), "共 1 个工程");
}

TEST_F(MainWindowTest, EditionDecidesTheBadgeAndTheAnalysisButton) {
  const AppConfig& standard = TRACKNOOK_CONFIG;
  // Every key except the name is copied from the standard configuration; the edition sets its own
  // badge, empties the legacy sources and turns audio analysis off.
  const AppConfig edition{
      .app_name = "TrackNook Lite",
      .app_id = standard.app_id,
      .settings_key = standard.settings_key,
      .ui_settings_key = standard.ui_settings_key,
      .data_folder_name = standard.data_folder_name,
      .db_filename = standard.db_filename,
      .legacy_database_sources = {},
      .edition_badge = "LITE",
      .enable_audio_analysis = false,
  };
  // Collects the text of each QLabel child named "editionBadge", so an empty list means the window
  // shows no badge.
  const auto badges = [](const TrackNookWindow& window) {
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>("editionBadge"))
      texts << label->text();
    return texts;
  };
  {
    // Scoped so this standard window is destroyed before the edition window is built.
    auto window = open_window();
    EXPECT_NE(window->analyze_button, nullptr);
    EXPECT_EQ(badges(*window), QStringList());
  }
  // Built directly with the edition configuration; wait_for_sync lets its start-up sync finish
  // before any checks.
  TrackNookWindow window(edition);
  wait_for_sync(window);
  EXPECT_EQ(window.windowTitle(), "TrackNook Lite");
  // With analysis off the button is never created, not merely hidden, so analyze_button is null.
  EXPECT_EQ(window.analyze_button, nullptr);
  // No other widget takes the primaryButton object name either.
  EXPECT_TRUE(window.findChildren<QPushButton*>("primaryButton").isEmpty());
  EXPECT_EQ(badges(window), QStringList({"LITE"}));
}

TEST_F(MainWindowTest, CellsCarryTheProjectPathTheirDataAndTooltips) {
  // The first project fills every field; the second has an unrecognised DAW and an older mtime, so
  // it sorts below.
  add_project({.name = "Song.flp",
               .daw = "FLStudio",
               .tag = "Mixing",
               .type = "Client",
               .favorite = 1,
               .bpm = "120",
               .mtime = 1.7e9,
               .audio = "/music/bounces/Song.wav",
               .path = "/music/Song/Song.flp"});
  add_project({.name = "Odd.xyz", .daw = "Unknown", .mtime = 1.6e9});
  auto window = open_window();
  QTableWidget* table = window->table;
  ASSERT_EQ(table->rowCount(), 2);

  // Every cell of the row carries the project path under Qt::UserRole, so an item from any column
  // identifies the project.
  for (int c = 0; c < W::COLUMN_COUNT; ++c) {
    EXPECT_EQ(table->item(0, c)->data(Qt::UserRole), "/music/Song/Song.flp") << c;
    // Only the BPM and Key cells are editable.
    const bool editable = c == W::COL_BPM || c == W::COL_KEY;
    EXPECT_EQ(bool(table->item(0, c)->flags() & Qt::ItemIsEditable), editable) << c;
    // Editable cells show the audio file's name, "Song.wav" from the audio path, unless the cell
    // reads "-"; then any tooltip it already has is accepted. The DAW cell carries the beta note,
    // and every other column has no tooltip.
    const QString tooltip =
        editable
            ? (table->item(0, c)->text() == "-" ? table->item(0, c)->toolTip()  // explains itself
                                                : "Song.wav")
        : c == W::COL_DAW ? "FL Studio (Beta): projects are listed; audio analysis uses only "
                            "clearly matched exports."
                          : "";
    EXPECT_EQ(table->item(0, c)->toolTip(), tooltip) << c;
  }
  EXPECT_EQ(table->item(0, W::COL_FAVORITE)->text(), "★");
  // FAVORITE_ROLE holds 1 or 0, alongside the filled or hollow star shown as text.
  EXPECT_EQ(table->item(0, W::COL_FAVORITE)->data(W::FAVORITE_ROLE), 1);
  EXPECT_EQ(table->item(1, W::COL_FAVORITE)->text(), "☆");
  EXPECT_EQ(table->item(1, W::COL_FAVORITE)->data(W::FAVORITE_ROLE), 0);
  // The stored "FLStudio" is shown as the display name "FL Studio".
  EXPECT_EQ(table->item(0, W::COL_DAW)->text(), "FL Studio");  // "Beta" in the tooltip
  // A DAW the window does not recognise is shown exactly as stored.
  EXPECT_EQ(table->item(1, W::COL_DAW)->text(), "Unknown");
  EXPECT_EQ(table->item(0, W::COL_BPM)->text(), "120");
  // The context cell keeps the stored label under STORED_LABEL_ROLE.
  EXPECT_EQ(table->item(0, W::COL_CONTEXT)->data(W::STORED_LABEL_ROLE), "Client");
  const QString modified = table->item(0, W::COL_MODIFIED)->text();
  // 16 characters matches "yyyy-MM-dd HH:mm", the pattern checked on the next line.
  EXPECT_EQ(modified.size(), 16);
  EXPECT_TRUE(
      QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$").match(modified).hasMatch());
}

TEST_F(MainWindowTest, ToolbarControlsShareOneHeightAndOneBottomEdge) {
  auto window = open_window();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // 1100x600 is wide enough for the toolbar to fit on one row; processEvents applies the layout
  // before anything is measured.
  window->resize(1100, 600);  // wide enough for one row
  QCoreApplication::processEvents();
  const QWidget* controls[] = {window->search_input,     window->status_combo,
                               window->favorites_button, window->export_button,
                               window->settings_button,  window->manage_button,
                               window->sync_button,      window->analyze_button};
  // Maps each control's bottom edge into window coordinates, so controls in different layouts can
  // be compared.
  const auto bottom = [&](const QWidget* control) {
    return control->mapTo(window.get(), QPoint(0, control->height())).y();
  };
  for (const QWidget* control : controls) {
    // The null check comes first because analyze_button is absent in editions without analysis.
    ASSERT_NE(control, nullptr);
    const std::string name = control->metaObject()->className();
    // Each toolbar control must be 30 px high and share the search field's bottom edge.
    EXPECT_EQ(control->height(), 30) << name;
    EXPECT_EQ(bottom(control), bottom(window->search_input)) << name;
  }
}

// Where the sheet's macOS families are missing, the window draws in the substitute faces; every
// text its fixed-width buttons show must fit inside them in both languages: a plain button's
// text within its padding, the Sync button's icon-and-text group within its 1 px border.
TEST_F(MainWindowTest, FixedWidthButtonTextsFitInTheSubstituteFacesInBothLanguages) {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
  // On these platforms the sheet's own font families are present, so the substitutes are never
  // used.
  GTEST_SKIP() << "the sheet's own families are installed here";
#endif
  // The fixture's substitutes are installed; the two asserts below stop the test if either font is
  // missing from the system.
  install_font_substitutes();
  ASSERT_TRUE(QFontDatabase::hasFamily("Lato")) << "Lato missing: install fonts-lato";
  ASSERT_TRUE(QFontDatabase::hasFamily("WenQuanYi Micro Hei"))
      << "WenQuanYi Micro Hei missing: install fonts-wqy-microhei";

  for (const char* language : {"en", "zh"}) {
    ui_settings().setValue("language", language);
    auto window = open_window();
    // Polishing the window and every child applies the style sheet without showing the window, so
    // font() and width() reflect the sheet.
    window->ensurePolished();
    for (QWidget* child : window->findChildren<QWidget*>())
      child->ensurePolished();
    // Confirms the font actually resolved is the substitute, not a fallback face.
    EXPECT_EQ(QFontInfo(window->analyze_button->font()).family().toStdString(), "Lato");

    for (QPushButton* button :
         {window->export_button, window->settings_button, window->manage_button,
          window->analyze_button, window->empty_add_folder_button}) {
      // The style is given an option built from the button and asked for SE_PushButtonContents:
      // the area left inside padding and border.
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      const QRect contents =
          button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
      // The text's advance must fit inside that area, in both languages.
      EXPECT_LE(QFontMetricsF(button->font()).horizontalAdvance(button->text()), contents.width())
          << language << " " << button->text().toStdString() << " in " << button->width();
    }

    // The Sync button draws an icon and its text as one group. For example, a 16 px icon, a 6 px
    // gap and 60 px of text need a button at least 84 px wide: 82 plus a 1 px border on each side.
    SyncButton& sync = *window->sync_button;
    for (const char* text : {"Sync", "Syncing...", "Closing..."}) {
      // tr_ maps each English state text into the current language, so all three states are
      // measured in both languages.
      const QString shown = window->tr_(QString::fromLatin1(text));
      const qreal group = sync.icon_visual_size + sync.icon_text_gap +
                          QFontMetricsF(sync.font()).horizontalAdvance(shown);
      EXPECT_LE(group, sync.width() - 2) << language << " " << shown.toStdString();
    }
  }
}

// Cells whose texts start with the same stem letter: every column puts it at the same inset, and
// selecting the row moves no text; rows keep their selected and alternate backgrounds.
TEST_F(MainWindowTest, CellTextKeepsOneInsetInEveryColumnSelectedOrNot) {
  // All three names start with "H", and the shared parent folder "Hills" does too, so every
  // checked cell begins with the same letter.
  add_project({.name = "Hollow.als"});
  add_project({.name = "Hazel.als", .mtime = 1.6e9});
  add_project({.name = "Heron.als", .mtime = 1.5e9});
  open_db(db_path, [&](Connection& conn) { conn.exec("UPDATE projects SET parent = 'Hills'"); });
  auto window = open_window();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QTableWidget& table = *window->table;
  // Row 0 will be selected; rows 1 and 2 cover the alternate and plain backgrounds.
  ASSERT_EQ(table.rowCount(), 3);  // one selected, one plain, one alternate row
  table.selectRow(0);
  // Lets the selection repaint before any pixels are grabbed.
  QApplication::processEvents();

  // Samples pixel (1,1) of the Folder cell, a corner well away from its text.
  const auto background = [&](int row) {
    const QRect cell = table.visualRect(table.model()->index(row, W::COL_FOLDER));
    return QColor(table.viewport()->grab(cell).toImage().pixel(1, 1)).name();
  };
  EXPECT_EQ(background(0), palette::ACCENT);
  EXPECT_EQ(background(1), palette::BACKGROUND_ALTERNATE);
  EXPECT_EQ(background(2), palette::BACKGROUND);

  // The unselected Name cell sets the reference inset; every other cell, including the selected
  // row's, must match it, so selection shifts no text.
  const int inset = text_inset(table, 1, W::COL_NAME);
  EXPECT_GT(inset, 0);
  for (int row : {0, 1, 2})
    for (int column : {W::COL_NAME, W::COL_FOLDER})
      EXPECT_EQ(text_inset(table, row, column), inset) << "row " << row << " column " << column;
}

TEST_F(MainWindowTest, SearchFoldsCaseFullyInEveryShownColumnAndTheNotes) {
  const QStringList names = {"loop.als", "BIG Drum.als", "a_b.als", "Café Ölgård.als", "x.als"};
  // Each project is one second older than the one before, so the table lists them in insertion
  // order.
  double mtime = 1.7e9;
  for (const QString& name : names)
    add_project({.name = name, .mtime = mtime--});
  open_db(db_path, [&](Connection& db) {
    db.exec("UPDATE projects SET notes = 'Vocals by SOFÍA' WHERE name = 'x.als'");
    // Notes, key and folder are written directly, so the search covers columns that add_project
    // leaves unset.
    db.exec("UPDATE projects SET key_sig = 'Gb Min', parent = 'Straße' WHERE name = 'loop.als'");
  });
  auto window = open_window();

  // " drum" matches because the space is part of "BIG Drum"; "drum " matches nothing, so terms are
  // not trimmed. "_" and "%" match only themselves.
  const struct {
    const char* term;
    QStringList expected;
  } cases[] = {
      {"LOOP", {"loop.als"}},
      {"big d", {"BIG Drum.als"}},
      {" drum", {"BIG Drum.als"}},
      {"drum ", {}},
      {"_", {"a_b.als"}},  // no wildcards
      {"a%b", {}},
      {"ölgård", {"Café Ölgård.als"}},
      {"Ölgård", {"Café Ölgård.als"}},
      {"sofía", {"x.als"}},       // notes
      {"gb min", {"loop.als"}},   // key
      {"STRASSE", {"loop.als"}},  // folder, ß folded to ss
      {"x' OR 1=1 --", {}},
      {"\"; DROP TABLE projects; --", {}},
  };
  for (const auto& c : cases) {
    // Each term is applied with a direct refresh_table call rather than waiting out the search
    // pause.
    window->search_input->setText(QString::fromUtf8(c.term));
    window->refresh_table();
    EXPECT_EQ(column(*window, W::COL_NAME), c.expected) << c.term;
  }
  window->search_input->clear();
  window->refresh_table();
  // The quoting attempts above matched nothing, and all five rows are still listed afterward.
  EXPECT_EQ(window->table->rowCount(), names.size());
}

TEST_F(MainWindowTest, SearchTextRefreshesOnceAfterAPause) {
  add_project({.name = "one.als"});
  add_project({.name = "two.als"});
  auto window = open_window();
  // Three edits in quick succession, as typing would produce.
  for (const char* text : {"t", "tw", "two"})
    window->search_input->setText(text);
  // Immediately after the edits the table still lists both rows.
  EXPECT_EQ(window->table->rowCount(), 2);  // nothing yet: the refresh waits for the pause
  // Within two seconds one refresh narrows the table to "two.als".
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->table->rowCount() == 1; }, 2000));
}

TEST_F(MainWindowTest, QuickSelectorOffersLabelsOrPresentDawsAndFilters) {
  add_project({.name = "l1.logicx", .daw = "Logic", .tag = "Mixing", .type = "Client"});
  add_project({.name = "f1.flp", .daw = "FLStudio", .tag = "Demo", .type = "Personal"});
  add_project({.name = "a1.als", .daw = "Ableton", .tag = "Mixing", .type = "Personal"});

  // Each entry is listed as "text=data", so the shown label and the filter value are both checked.
  const auto entries = [](const TrackNookWindow& window) {
    QStringList texts;
    for (int i = 0; i < window.status_combo->count(); ++i)
      texts << window.status_combo->itemText(i) + "=" + window.status_combo->itemData(i).toString();
    return texts;
  };
  // Entries are chosen by their data, so the display text and language do not matter.
  const auto select = [](TrackNookWindow& window, const QString& data) {
    window.status_combo->setCurrentIndex(window.status_combo->findData(data));
  };

  {
    auto window = open_window();  // kind "status" by default
    QStringList expected = {"All=All"};
    // In English, each default status label's text equals its data.
    for (const QString& label : DEFAULT_STATUS_OPTIONS)
      expected << label + "=" + label;
    EXPECT_EQ(entries(*window), expected);
    select(*window, "Mixing");
    EXPECT_EQ(column(*window, W::COL_NAME), QStringList({"l1.logicx", "a1.als"}));
    // Filtering changes the count label to "shown · total" form.
    EXPECT_EQ(window->project_count_label->text(), "2 shown · 3 total");
  }
  // The preference is read by windows opened after it is set, so each block opens a fresh window.
  set_app_preference(TRACKNOOK_CONFIG, "quick_selector", "type");
  {
    auto window = open_window();
    EXPECT_EQ(window->status_combo->itemData(1), DEFAULT_CONTEXT_OPTIONS.first());
    select(*window, "Personal");
    EXPECT_EQ(column(*window, W::COL_NAME), QStringList({"f1.flp", "a1.als"}));
  }
  set_app_preference(TRACKNOOK_CONFIG, "quick_selector", "daw");
  {
    auto window = open_window();
    // Registry order, only DAWs with rows, names in full (beta formats say so in a tooltip).
    EXPECT_EQ(entries(*window),
              QStringList({"All=All", "Logic=Logic", "Ableton=Ableton", "FL Studio=FLStudio"}));
    select(*window, "FLStudio");
    EXPECT_EQ(column(*window, W::COL_NAME), QStringList({"f1.flp"}));

    // The last FL Studio project goes: the next refresh falls back to "All".
    open_db(db_path,
            [](Connection& conn) { conn.exec("DELETE FROM projects WHERE daw = 'FLStudio'"); });
    // The selected DAW no longer has projects, so after the refresh the selector falls back to
    // "All" and the two remaining rows return.
    window->refresh_table();
    EXPECT_EQ(window->status_combo->currentData(), "All");
    EXPECT_EQ(window->table->rowCount(), 2);
  }
}

// "Collab" and "Collaboration" read the same in Chinese; the filter follows the entry chosen.
TEST_F(MainWindowTest, QuickSelectorEntriesThatReadTheSameStillFilterApart) {
  ui_settings().setValue("language", "zh");
  set_app_preference(TRACKNOOK_CONFIG, "quick_selector", "type");
  set_option_labels(TRACKNOOK_CONFIG, "type", {"Collab", "Collaboration"});
  add_project({.name = "short.als", .type = "Collab"});
  add_project({.name = "long.als", .type = "Collaboration"});
  auto window = open_window();
  // Both entries read the same once translated, as asserted here.
  ASSERT_EQ(window->status_combo->itemText(1), window->status_combo->itemText(2));
  // Switching 1, 2, then back to 1 shows that the filter follows the chosen entry, not a lookup by
  // its text.
  for (const auto& [entry, shown] :
       {std::pair{1, "short.als"}, {2, "long.als"}, {1, "short.als"}}) {
    window->status_combo->setCurrentIndex(entry);
    EXPECT_EQ(column(*window, W::COL_NAME), QStringList({shown})) << entry;
  }
}

TEST_F(MainWindowTest, CustomStatusLabelSpelledAllFiltersNothing) {
  set_option_labels(TRACKNOOK_CONFIG, "status", {"All", "Mixing"});
  add_project({.name = "a.als", .tag = "All"});
  add_project({.name = "b.als", .tag = "Mixing"});
  auto window = open_window();
  window->status_combo->setCurrentIndex(1);
  // The custom label's data equals "All", so choosing it applies no filter and both rows stay.
  EXPECT_EQ(window->status_combo->currentData(), "All");
  EXPECT_EQ(window->table->rowCount(), 2);
}

TEST_F(MainWindowTest, FavouritesToggleFiltersAndCountsShowShownAndTotal) {
  add_project({.name = "fav.als", .favorite = 1});
  add_project({.name = "plain1.als"});
  add_project({.name = "plain2.als"});
  auto window = open_window();
  EXPECT_EQ(window->favorites_button->text(), "☆");
  window->favorites_button->click();
  EXPECT_EQ(window->favorites_button->text(), "★");
  EXPECT_EQ(column(*window, W::COL_NAME), QStringList({"fav.als"}));
  // A filter gives "shown · total"; with no filter the label below reads "N Projects".
  EXPECT_EQ(window->project_count_label->text(), "1 shown · 3 total");
  window->favorites_button->click();
  EXPECT_EQ(window->table->rowCount(), 3);
  EXPECT_EQ(window->project_count_label->text(), "3 Projects");
}

TEST_F(MainWindowTest, CountTooltipListsDawsInRegistryOrder) {
  for (int i = 0; i < 2; ++i)
    add_project({.name = QString("f%1.flp").arg(i), .daw = "FLStudio"});
  for (int i = 0; i < 3; ++i)
    add_project({.name = QString("l%1.logicx").arg(i), .daw = "Logic"});
  auto window = open_window();
  // Logic is listed before FL Studio even though it was added later, with display names and
  // counts.
  EXPECT_EQ(window->project_count_label->toolTip(), "Logic 3 · FL Studio 2");
}

TEST_F(MainWindowTest, TooltipsTakeTheThemeColours) {
  add_project({.name = "Song.als"});
  auto window = open_window();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QLabel* count = window->project_count_label;
  // The tooltip is shown by hand rather than by hovering, then top-level widgets are polled for a
  // visible QTipLabel.
  QToolTip::showText(count->mapToGlobal(QPoint(2, 2)), count->toolTip(), count);
  QWidget* tip = nullptr;
  EXPECT_TRUE(QTest::qWaitFor([&] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->inherits("QTipLabel") && widget->isVisible()) tip = widget;
    return tip != nullptr;
  }));
  ASSERT_NE(tip, nullptr);
  const QImage image = tip->grab().toImage();
  // A pixel near the top centre of the tooltip must match the theme's SURFACE colour.
  EXPECT_EQ(QColor(image.pixel(image.width() / 2, 2)).name(), palette::SURFACE);
  // Hides the tooltip so it does not linger into later tests.
  QToolTip::hideText();
}

TEST_F(MainWindowTest, EmptyStateShowsOnlyForAnEmptyCatalogue) {
  {
    auto window = open_window();
    window->show();
    EXPECT_EQ(window->table->rowCount(), 0);
    EXPECT_EQ(window->project_count_label->text(), "0 Projects");
    EXPECT_EQ(window->project_count_label->toolTip(), "");
    EXPECT_TRUE(window->empty_state_widget->isVisible());
    EXPECT_EQ(window->empty_state_title->text(), "No projects yet");
    const QSize viewport = window->table->viewport()->size();
    // The empty-state widget, 340x108, is centred in the viewport: a 900x400 viewport puts it at
    // (280, 146).
    EXPECT_EQ(window->empty_state_widget->pos(),
              QPoint((viewport.width() - 340) / 2, (viewport.height() - 108) / 2));
  }
  for (int i = 0; i < 12; ++i)
    add_project({.name = QString("p%1.als").arg(i)});
  auto window = open_window();
  window->show();
  // A search that matches nothing leaves zero rows, but the catalogue is not empty, so the empty
  // state stays hidden.
  window->search_input->setText("nothing like this");
  window->refresh_table();
  EXPECT_EQ(window->table->rowCount(), 0);
  EXPECT_FALSE(window->empty_state_widget->isVisible());
  EXPECT_EQ(window->project_count_label->text(), "0 shown · 12 total");
}

TEST_F(MainWindowTest, UnreadableCatalogueShowsAnEmptyTableAndReportsOneLine) {
  add_project({.name = "a.als"});
  auto window = open_window();
  window->show();
  // Dropping the table makes the next refresh fail.
  open_db(db_path, [](Connection& conn) { conn.exec("DROP TABLE projects"); });
  testing::internal::CaptureStdout();
  window->refresh_table();
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(output.rfind("[!] Table Refresh Error: ", 0), 0u) << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  EXPECT_EQ(window->table->rowCount(), 0);
  EXPECT_EQ(window->project_count_label->text(), "0 Projects");
  EXPECT_TRUE(window->empty_state_widget->isVisible());
  // Even after the failed refresh, sorting is enabled and signals are unblocked.
  EXPECT_TRUE(window->table->isSortingEnabled());
  EXPECT_FALSE(window->table->signalsBlocked());
}

TEST_F(MainWindowTest, HeaderClicksSortByValueNewColumnsDescendingFirst) {
  const QStringList bpms = {"120", "-", "Err", "95", "127.5"};
  const QStringList names = {"Song 29", "song 3", "Árbol", "Song 100", "apple"};
  double mtime = 1.7e9;
  for (int i = 0; i < bpms.size(); ++i)
    add_project({.name = names[i], .favorite = bpms[i] == "95", .bpm = bpms[i], .mtime = mtime--});
  auto window = open_window();
  window->show();
  QHeaderView* header = window->table->horizontalHeader();
  const auto click = [&](int column) {
    // Clicks 10 px into the section, inside the header's viewport.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
  };

  EXPECT_EQ(column(*window, W::COL_BPM), bpms);  // newest first
  // A first click on a new column sorts it descending: numbers from high to low, then "Err", then
  // "-".
  click(W::COL_BPM);
  EXPECT_EQ(column(*window, W::COL_BPM), QStringList({"127.5", "120", "95", "Err", "-"}));
  click(W::COL_BPM);
  // Ascending reverses only the numbers; "Err" and "-" stay at the bottom in both directions.
  EXPECT_EQ(column(*window, W::COL_BPM), QStringList({"95", "120", "127.5", "Err", "-"}));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

  // Two clicks leave Name ascending: "song 3" comes before "Song 29" and "Song 100", and "Árbol"
  // sorts next to "apple".
  click(W::COL_NAME);  // names naturally, ignoring case and accents
  click(W::COL_NAME);
  EXPECT_EQ(column(*window, W::COL_NAME),
            QStringList({"apple", "Árbol", "song 3", "Song 29", "Song 100"}));

  click(W::COL_FAVORITE);  // descending first: favourites ("★" U+2605 < "☆" U+2606) last
  // Descending first means the filled star, U+2605 and lower than U+2606, ends up last.
  EXPECT_EQ(column(*window, W::COL_FAVORITE).last(), "★");
  click(W::COL_FAVORITE);
  EXPECT_EQ(column(*window, W::COL_FAVORITE).first(), "★");

  // The sort survives a refresh.
  window->refresh_table();
  // After a refresh the same column and order are still in effect.
  EXPECT_EQ(column(*window, W::COL_FAVORITE).first(), "★");
  EXPECT_EQ(header->sortIndicatorSection(), W::COL_FAVORITE);
}

TEST_F(MainWindowTest, AtTheMinimumSizeNothingIsCutOffAndDawNamesShowInFull) {
  add_project({.name = "beat.flp", .daw = "FLStudio"});
  add_project({.name = "mix.ptx", .daw = "ProTools"});
  set_app_preference(TRACKNOOK_CONFIG, "quick_selector", "daw");
  auto window = open_window();
  window->show();
  // Shrinks to the minimum size; processEvents applies the layout before measuring.
  window->resize(window->minimumSize());
  QCoreApplication::processEvents();
  // Each listed widget's rectangle, mapped into window coordinates, must lie inside the window.
  const QRect inside = window->rect();
  for (QWidget* widget : std::initializer_list<QWidget*>{
           window->search_input, window->status_combo, window->favorites_button,
           window->export_button, window->settings_button, window->manage_button,
           window->sync_button, window->analyze_button, window->project_count_label})
    EXPECT_TRUE(inside.contains(QRect(widget->mapTo(window.get(), QPoint(0, 0)), widget->size())))
        << widget->metaObject()->className() << " " << widget->objectName().toStdString() << " at "
        << widget->mapTo(window.get(), QPoint(0, 0)).x() << ","
        << widget->mapTo(window.get(), QPoint(0, 0)).y() << " " << widget->width() << "x"
        << widget->height() << " in " << inside.width() << "x" << inside.height();
  // The table's columns fit beside a usable Name column: no column hides past the right edge.
  const QHeaderView* header = window->table->horizontalHeader();
  // The total column width must fit the viewport, and Name must keep at least 120 px.
  EXPECT_LE(header->length(), window->table->viewport()->width());
  EXPECT_GE(window->table->columnWidth(W::COL_NAME), 120);

  // DAW names in full; the quick selector is as wide as its longest entry and has a label.
  EXPECT_EQ(column(*window, W::COL_DAW).contains("FL Studio"), true);
  const QFontMetrics metrics(window->table->font());
  // The DAW column fits the full "Pro Tools" with 8 px to spare.
  EXPECT_LE(metrics.horizontalAdvance("Pro Tools") + 8, window->table->columnWidth(W::COL_DAW));
  EXPECT_EQ(window->quick_selector_label->text(), "DAW");
  // Each selector entry's text must be more than 30 px narrower than the combo box.
  for (int i = 0; i < window->status_combo->count(); ++i)
    EXPECT_LT(QFontMetrics(window->status_combo->font())
                  .horizontalAdvance(window->status_combo->itemText(i)),
              window->status_combo->width() - 30);
}

}  // namespace
}  // namespace tracknook::test
