// The details panel beside the table, the missing marker and the plugin search, over a catalogue
// whose contents were read and a temporary home with a plugin folder and one of two samples.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>

#include "core/database/project_contents_store.h"
#include "core/machine/machine_check_worker.h"
#include "main_window_fixture.h"
#include "ui/details/details_panel.h"

namespace tracknook::test {
namespace {

class DetailsPanelTest : public MainWindowTest {
 protected:
  // Song.als has a read contents row with three plugins and two samples, and only its kick sample
  // exists on disk; Sketch.bwproject is marked unsupported, with its plugins unreadable.
  void SetUp() override {
    MainWindowTest::SetUp();
    // Serum is placed in the home's VST3 folder so the plugin check finds it installed, while
    // Pro-Q 3 has no file and counts as missing.
    write_file(home.file(".vst3/Xfer/Serum.vst3"));  // a standard folder of this system
    write_file(home.file("music/Song/Samples/kick.wav"), "RIFF");
    song = home.file("music/Song/Song.als");
    add_project({.name = "Song.als", .bpm = "124", .mtime = 1.8e9, .path = song});
    add_project({.name = "Sketch.bwproject", .daw = "Bitwig", .path = "/music/Sketch.bwproject"});
    open_db(db_path, [&](Connection& c) {
      ContentsRow row;
      row.path = song;
      row.version = "Ableton Live 11.3.21";
      row.time_signature = "7/8";
      row.length_seconds = 96;
      row.length_beats = 192;
      row.tempo = 124;
      row.plugins = {{"Serum", "Xfer Records", "VST3", 2},
                     {"Pro-Q 3", "FabFilter", "VST3", 1},
                     {"Alchemy", "Apple", "AU", 1}};
      // The first sample is relative and is found under the project's folder, while the absolute
      // snare path has no file and is missing.
      row.samples = {{"Samples/kick.wav", "", 4}, {"/old/Song/Samples/snare.wav", "", 8}};
      write_project_contents(c, row);
      ContentsRow sketch;
      sketch.path = "/music/Sketch.bwproject";
      sketch.status = CONTENTS_UNSUPPORTED;
      sketch.plugins_readable = false;
      write_project_contents(c, sketch);
    });
  }

  // The window after its start-up sync and the plugin check that follows it.
  std::unique_ptr<TrackNookWindow> open_checked_window() {
    // The base fixture's window comes after its start-up sync; the machine check worker must then
    // finish before any plugin status is final.
    auto window = open_window();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->machine_check_worker && window->machine_check_worker->isFinished(); },
        10000));
    QTest::qWait(20);  // the check's end notice is queued to the window
    return window;
  }

  // Returns -1 when no row in the table carries the name.
  int row_of(TrackNookWindow& window, const QString& name) {
    for (int row = 0; row < window.table->rowCount(); ++row)
      if (window.table->item(row, TrackNookWindow::COL_NAME)->text() == name) return row;
    return -1;
  }

  // Texts of the top-level items, in the order the list shows them.
  QStringList list_column(QTreeWidget* list, int column) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      texts << list->topLevelItem(i)->text(column);
    return texts;
  }

  QString song;
};

TEST_F(DetailsPanelTest, ShowsTheSelectedProjectFromTheCatalogueInBothLanguages) {
  auto window = open_checked_window();
  window->show();
  window->set_details_visible(true);
  window->table->selectRow(row_of(*window, "Song.als"));
  DetailsPanel* panel = window->details_panel;
  ASSERT_TRUE(panel->details());
  EXPECT_EQ(panel->title->text(), "Song.als");
  EXPECT_EQ(panel->subtitle->text(), "Ableton · Ableton Live 11.3.21");
  EXPECT_EQ(panel->tempo_value->text(), "124 BPM (from the project file)");
  EXPECT_EQ(panel->time_signature_value->text(), "7/8");
  // 96 seconds are shown as 1:36, with the beat count after it.
  EXPECT_EQ(panel->length_value->text(), "1:36 · 192 beats");
  // Missing first; Audio Units are unknown outside macOS, not missing.
  EXPECT_EQ(list_column(panel->plugins, 0), QStringList({"Pro-Q 3", "Alchemy", "Serum"}));
  EXPECT_EQ(list_column(panel->plugins, 4), QStringList({"Missing", "Unknown", "Installed"}));
  EXPECT_EQ(panel->plugins_missing->text(), "1 plugin missing");
  EXPECT_EQ(list_column(panel->samples, 0), QStringList({"snare.wav", "kick.wav"}));
  EXPECT_EQ(panel->samples->topLevelItem(1)->toolTip(0), home.file("music/Song/Samples/kick.wav") +
                                                             "\nStored in the project as "
                                                             "Samples/kick.wav");
  // The table marks the project and says what is missing.
  QTableWidgetItem* name =
      window->table->item(row_of(*window, "Song.als"), TrackNookWindow::COL_NAME);
  // The count is two because only Pro-Q 3 and snare.wav are missing; Alchemy's unknown status is
  // left out.
  EXPECT_EQ(name->data(TrackNookWindow::MISSING_ROLE).toInt(), 2);
  EXPECT_EQ(name->toolTip(), "1 plugin and 1 sample missing");

  window->set_language("zh");
  EXPECT_EQ(panel->tempo_value->text(), "124 BPM (来自工程文件)");
  EXPECT_EQ(panel->plugins_missing->text(), "缺失1 个插件");
  EXPECT_EQ(list_column(panel->plugins, 4), QStringList({"缺失", "未知", "已安装"}));
  // The panel follows the language change at once, but the table's tooltip is checked only after
  // the table is rebuilt.
  window->refresh_table();
  name = window->table->item(row_of(*window, "Song.als"), TrackNookWindow::COL_NAME);
  EXPECT_EQ(name->toolTip(), "缺失1 个插件和1 个采样");

  // A DAW without a reader says so rather than listing nothing.
  window->table->selectRow(row_of(*window, "Sketch.bwproject"));
  // The unsupported project shows a note in place of its plugin list, which is hidden.
  EXPECT_EQ(panel->plugins_note->text(), "此 DAW 的工程无法读取");
  EXPECT_TRUE(panel->plugins_note->isVisible());
  EXPECT_FALSE(panel->plugins->isVisible());
}

TEST_F(DetailsPanelTest, AClickedPluginAndTheMissingOperatorFilterTheTable) {
  auto window = open_checked_window();
  window->set_details_visible(true);
  window->table->selectRow(row_of(*window, "Song.als"));
  QTreeWidget* plugins = window->details_panel->plugins;
  // Item 2 is Serum because missing plugins sort first, then the unknown one, then the installed
  // one.
  Q_EMIT plugins->itemClicked(plugins->topLevelItem(2), 0);  // Serum
  EXPECT_EQ(window->search_input->text(), "plugin:Serum");
  EXPECT_EQ(column(*window, TrackNookWindow::COL_NAME), QStringList({"Song.als"}));
  Q_EMIT plugins->itemClicked(plugins->topLevelItem(0), 0);  // Pro-Q 3
  // A plugin name holding a space is put in quotes in the search.
  EXPECT_EQ(window->search_input->text(), "plugin:\"Pro-Q 3\"");
  EXPECT_EQ(column(*window, TrackNookWindow::COL_NAME), QStringList({"Song.als"}));

  window->search_input->setText("missing:samples daw:bitwig");
  window->refresh_table();
  // No project is both a Bitwig one and missing a sample: the unsupported sketch has nothing read.
  EXPECT_EQ(window->table->rowCount(), 0);
  // Song.als matches all three: it misses a plugin and a sample, 124 lies in 120-128, and its
  // version starts with 11.
  window->search_input->setText("missing:any bpm:120-128 version:11");
  window->refresh_table();
  EXPECT_EQ(column(*window, TrackNookWindow::COL_NAME), QStringList({"Song.als"}));
}

TEST_F(DetailsPanelTest, PanelVisibilityIsRememberedWithTheWindowState) {
  {
    auto window = open_checked_window();
    EXPECT_FALSE(window->details_panel->isVisibleTo(window.get()));
    window->details_button->click();
    EXPECT_TRUE(window->details_panel->isVisibleTo(window.get()));
    // Closing the window stores its state, which the next window reads back with the panel shown.
    window->close();
  }
  auto window = open_checked_window();
  EXPECT_TRUE(window->details_button->isChecked());
  EXPECT_TRUE(window->details_panel->isVisibleTo(window.get()));
}

}  // namespace
}  // namespace tracknook::test
