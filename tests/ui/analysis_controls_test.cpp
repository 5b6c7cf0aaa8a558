// The Analyze Audio button: which projects a batch takes, Stop while it runs, its progress in
// the footer, the notices at its end, and closing the window while it runs.
#include <SQLiteCpp/Database.h>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include "audio/analyze_worker.h"
#include "main_window_fixture.h"
#include "message_box_watcher.h"

namespace tracknook::test {
namespace {

using W = TrackNookWindow;

class AnalysisControlsTest : public MainWindowTest {
 protected:
  // A project folder holding the project and, when `with_audio`, an export named after it.
  QString add_project_on_disk(const QString& name, bool with_audio, const QString& bpm = "-",
                              const QString& key = "-") {
    const QString folder = home.file("music/" + name);
    const QString path = folder + "/" + name + ".als";
    write_file(path);
    if (with_audio) write_file(folder + "/" + name + ".wav");
    add_project({.name = name + ".als", .bpm = bpm, .path = path});
    open_db(db_path, [&](Connection& db) {
      db.exec("UPDATE projects SET key_sig=? WHERE path=?", key, path);
    });
    return path;
  }

  std::unique_ptr<TrackNookWindow> open_analysis_window() {
    auto window = open_window();
    window->analysis_program = QStringLiteral(FAKE_ANALYSIS_CHILD);
    return window;
  }

  // The worker's thread can end before the window has handled its queued finished signal, so
  // wait for the window's own end of the batch as well.
  static void wait_for_analysis(TrackNookWindow& window) {
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return window.analyze_worker && window.analyze_worker->isFinished() &&
                 window.analyze_button->isEnabled() && !window.analysis_progress;
        },
        15000));
  }

  static QString cell(const TrackNookWindow& window, const QString& name, int column,
                      int role = Qt::DisplayRole) {
    for (int row = 0; row < window.table->rowCount(); ++row)
      if (window.table->item(row, W::COL_NAME)->text() == name)
        return window.table->item(row, column)->data(role).toString();
    return QStringLiteral("<no row>");
  }
};

TEST_F(AnalysisControlsTest, ABatchTakesMissingAndFailedValuesAndCountsWhatItDid) {
  add_project_on_disk("Missing", true);
  add_project_on_disk("Failed", true, "Err");
  add_project_on_disk("No Audio", false);
  add_project_on_disk("Done", true, "98");  // its key is still "-": taken as well
  add_project_on_disk("abort", true);       // the analysis process dies on it
  auto window = open_analysis_window();
  MessageBoxWatcher boxes;

  window->analyze_button->click();
  // The button turns into Stop; the progress shows in the footer.
  EXPECT_TRUE(window->analyze_button->isEnabled());
  EXPECT_EQ(window->analyze_button->text(), "Stop");
  ASSERT_TRUE(window->analysis_progress);
  EXPECT_EQ(window->analysis_progress->second, 5);
  EXPECT_TRUE(window->analysis_progress_bar->isVisibleTo(window.get()));
  EXPECT_EQ(window->analysis_progress_bar->format(), "0 / 5");
  wait_for_analysis(*window);

  EXPECT_EQ(window->analyze_button->text(), "Analyze Audio");
  EXPECT_FALSE(window->analysis_progress_bar->isVisibleTo(window.get()));
  EXPECT_FALSE(window->analysis_progress);
  EXPECT_EQ(cell(*window, "Missing.als", W::COL_BPM), "120");
  EXPECT_EQ(cell(*window, "Failed.als", W::COL_KEY), "Failed");
  EXPECT_EQ(cell(*window, "Done.als", W::COL_BPM), "120");
  EXPECT_EQ(cell(*window, "No Audio.als", W::COL_BPM), "-");
  EXPECT_EQ(cell(*window, "abort.als", W::COL_BPM), "Err");
  // The cell says why, from what the analysis stored.
  EXPECT_TRUE(cell(*window, "abort.als", W::COL_BPM, Qt::ToolTipRole)
                  .contains("Why: the analysis process ended unexpectedly (signal 6)"))
      << cell(*window, "abort.als", W::COL_BPM, Qt::ToolTipRole).toStdString();
  ASSERT_EQ(boxes.seen.size(), 1);
  EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
  EXPECT_EQ(boxes.seen[0].title, "Analysis Complete");
  EXPECT_EQ(boxes.seen[0].text, "3 of 5 projects analysed.");
  EXPECT_TRUE(boxes.seen[0].informative_text.startsWith("1 had no exported audio."))
      << boxes.seen[0].informative_text.toStdString();
  EXPECT_TRUE(boxes.seen[0].informative_text.contains("1 could not be analysed"));

  // The project without audio and the failed one are taken again by the next click; the same
  // outcome for the same projects is told once.
  window->analyze_button->click();
  ASSERT_TRUE(window->analysis_progress);
  EXPECT_EQ(window->analysis_progress->second, 2);
  wait_for_analysis(*window);
  EXPECT_EQ(boxes.seen.size(), 2);
  EXPECT_EQ(boxes.seen[1].text, "0 of 2 projects analysed.");
  window->analyze_button->click();
  wait_for_analysis(*window);
  EXPECT_EQ(boxes.seen.size(), 2);
}

TEST_F(AnalysisControlsTest, ABatchWhereEveryProjectHadAudioSaysSo) {
  const QString one = add_project_on_disk("One", true, "100", "C Maj");
  const QString two = add_project_on_disk("Two", true, "100", "A Min");
  auto window = open_analysis_window();
  MessageBoxWatcher boxes;

  window->analyze_button->click();  // nothing is missing: nothing starts
  EXPECT_FALSE(window->analyze_worker);
  EXPECT_TRUE(window->analyze_button->isEnabled());

  // Forced rows are analysed whatever their values; empty and repeated paths are dropped.
  window->force_analyze_rows({"", two, one, two, ""});
  ASSERT_TRUE(window->analysis_progress);
  EXPECT_EQ(*window->analysis_progress, std::pair(0, 2));
  wait_for_analysis(*window);
  EXPECT_EQ(cell(*window, "One.als", W::COL_KEY), "One");
  EXPECT_EQ(cell(*window, "Two.als", W::COL_KEY), "Two");
  ASSERT_EQ(boxes.seen.size(), 1);
  EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Information);
  EXPECT_EQ(boxes.seen[0].text, "2 of 2 projects analysed.");
  EXPECT_EQ(boxes.seen[0].informative_text, "");
}

// A finished project shows in its row while the batch still runs, without the table being
// refilled: the selected row stays selected and the view stays where it was.
TEST_F(AnalysisControlsTest, AFinishedProjectUpdatesItsRowInPlaceWhileTheBatchRuns) {
  for (int i = 0; i < 60; ++i)
    add_project_on_disk(QStringLiteral("Done %1").arg(i), false, "100", "C Maj");
  add_project_on_disk("Quick", true);
  add_project_on_disk("hang", true);  // its analysis never answers
  auto window = open_analysis_window();
  MessageBoxWatcher boxes;
  window->analysis_processes = 2;
  QTableWidget* table = window->table;
  const auto row_of = [&](const QString& name) {
    for (int row = 0; row < table->rowCount(); ++row)
      if (table->item(row, W::COL_NAME)->text() == name) return row;
    return -1;
  };
  QTableWidgetItem* quick_bpm = table->item(row_of("Quick.als"), W::COL_BPM);
  table->selectRow(row_of("Done 30.als"));
  table->verticalScrollBar()->setValue(12);

  window->analyze_button->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return quick_bpm->text() == "120"; }, 10000));
  EXPECT_TRUE(window->analyze_worker->isRunning()) << "the batch has ended";
  EXPECT_EQ(table->item(row_of("Quick.als"), W::COL_KEY)->text(), "Quick");
  EXPECT_EQ(table->item(row_of("Quick.als"), W::COL_BPM)->toolTip(), "Quick.wav");
  const QList<QTableWidgetItem*> selected = table->selectedItems();
  ASSERT_FALSE(selected.isEmpty());
  EXPECT_EQ(selected.front()->data(Qt::UserRole).toString(),
            home.file("music/Done 30/Done 30.als"));
  EXPECT_EQ(table->verticalScrollBar()->value(), 12);

  window->analyze_worker->requestInterruption();
  wait_for_analysis(*window);
}

TEST_F(AnalysisControlsTest, StopInterruptsTheBatchAndTheNoticeSaysItStopped) {
  add_project_on_disk("First", true);
  add_project_on_disk("hang", true);  // the fake child never answers for this file
  add_project_on_disk("Last", true);
  auto window = open_analysis_window();
  window->analysis_processes = 1;  // the projects are taken in order
  MessageBoxWatcher boxes;
  window->analyze_button->click();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return window->analysis_progress_bar->format().startsWith("1 / 3"); }, 5000));

  window->analyze_button->click();
  EXPECT_EQ(window->analyze_button->text(), "Stopping...");
  EXPECT_FALSE(window->analyze_button->isEnabled());
  wait_for_analysis(*window);
  EXPECT_EQ(cell(*window, "Last.als", W::COL_BPM), "-");
  ASSERT_EQ(boxes.seen.size(), 1);
  EXPECT_EQ(boxes.seen[0].title, "Analysis Stopped");
}

TEST_F(AnalysisControlsTest, PlaceholderCellsExplainThemselves) {
  add_project_on_disk("Unset", false);
  add_project_on_disk("Broken", true, "Err", "Err");
  open_db(db_path, [&](Connection& db) {
    db.exec("UPDATE projects SET analyzed_audio = '/m/Broken/Broken.wav' WHERE bpm = 'Err'");
  });
  auto window = open_analysis_window();
  const auto tooltip = [&](const QString& name, int column) {
    for (int row = 0; row < window->table->rowCount(); ++row)
      if (window->table->item(row, W::COL_NAME)->text() == name)
        return window->table->item(row, column)->toolTip();
    return QString();
  };
  EXPECT_TRUE(tooltip("Unset.als", W::COL_BPM).startsWith("Not analysed yet"));
  EXPECT_EQ(tooltip("Broken.als", W::COL_KEY),
            "The last analysis of this project failed.\nAudio: Broken.wav");
}

TEST_F(AnalysisControlsTest, ALanguageSwitchBeforeTheFirstProgressShowsStepZero) {
  add_project_on_disk("hang", true);  // the fake child never answers for this file
  auto window = open_analysis_window();
  MessageBoxWatcher boxes;
  window->analyze_button->click();
  window->toggle_language();
  EXPECT_EQ(window->analyze_button->text(), "停止");
  EXPECT_EQ(window->analysis_progress_bar->format(), "0 / 1");
  window->toggle_language();
  EXPECT_EQ(window->analysis_progress_bar->format(), "0 / 1");  // none finished yet
  EXPECT_EQ(window->analyze_button->text(), "Stop");
  window->analyze_worker->requestInterruption();
  wait_for_analysis(*window);
}

TEST_F(AnalysisControlsTest, ClosingDuringABatchShowsNoNoticeAndClosesWhenItEnds) {
  add_project_on_disk("No Audio", false);
  add_project_on_disk("hang", true);
  auto window = open_analysis_window();
  window->show();
  MessageBoxWatcher boxes;
  window->analyze_button->click();
  // The project without audio is done; the other hangs in its process.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->analysis_progress->first == 1; }, 5000));

  EXPECT_FALSE(window->close());
  EXPECT_FALSE(window->isEnabled());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
  EXPECT_TRUE(window->analyze_worker->isFinished());
  EXPECT_TRUE(boxes.seen.isEmpty());
}

TEST_F(AnalysisControlsTest, ABatchThatFailedIsReportedAsAFailureNotAsComplete) {
  add_project_on_disk("No Audio", false);
  add_project_on_disk("Song", true);
  auto window = open_window();
  window->analysis_program = home.file("missing/analysis-child");
  MessageBoxWatcher boxes;
  testing::internal::CaptureStdout();
  window->analyze_button->click();
  wait_for_analysis(*window);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[!] Analysis Worker Error: "), std::string::npos) << out;
  ASSERT_EQ(boxes.seen.size(), 1);
  EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
  EXPECT_EQ(boxes.seen[0].title, "Analysis Failed");
  EXPECT_TRUE(boxes.seen[0].plain_text);
  EXPECT_EQ(cell(*window, "Song.als", W::COL_BPM), "-");
  EXPECT_TRUE(window->analyze_button->isEnabled());
}

// Another program holding the catalogue's lock when Analyze Audio is clicked: a warning, no batch,
// and a window that goes on working once the lock is gone.
TEST_F(AnalysisControlsTest, ALockedCatalogueWhenAnalyzeAudioIsClickedGivesAWarning) {
  add_project_on_disk("Song", true);
  auto window = open_analysis_window();
  SQLite::Database other(db_path.toStdString(), SQLite::OPEN_READWRITE, 5000);
  other.exec("BEGIN EXCLUSIVE");
  MessageBoxWatcher boxes;
  testing::internal::CaptureStdout();
  window->analyze_button->click();
  const std::string out = testing::internal::GetCapturedStdout();
  other.exec("ROLLBACK");
  EXPECT_NE(out.find("[!] Analysis Worker Error: "), std::string::npos) << out;
  ASSERT_EQ(boxes.seen.size(), 1);
  EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
  EXPECT_FALSE(window->analyze_worker);
  EXPECT_TRUE(window->analyze_button->isEnabled());

  window->analyze_button->click();
  wait_for_analysis(*window);
  EXPECT_EQ(cell(*window, "Song.als", W::COL_BPM), "120");
}

}  // namespace
}  // namespace tracknook::test
