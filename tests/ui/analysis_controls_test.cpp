// The Analyze Audio button: which projects a batch takes, its progress on the button, the
// scrolling text, the notices at its end, and closing the window while it runs.
#include <SQLiteCpp/Database.h>
#include <QFontMetrics>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include "audio/analyze_worker.h"
#include "main_window_fixture.h"
#include "message_box_watcher.h"
#include "ui/main_window/analysis_marquee.h"

namespace tracknook::test {
namespace {

using W = TrackNookWindow;

TEST(AnalysisMarquee, SlicesTheLoopedTextToTheWidth) {
  const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 12));
  const QString text = QStringLiteral("Analyzing 12/345...");
  const auto width_of = [&](const QString& s) { return metrics.horizontalAdvance(s); };
  struct Case {
    const char* name;
    int offset;
    int width;
    QString expected;
  };
  const Case cases[] = {
      {"start", 0, width_of("Analyz"), "Analyz"},
      {"inside", 10, width_of("12/3"), "12/3"},
      {"runs into the gap and the restart", 16, width_of("...   An"), "...   An"},
      {"offset past one loop", 16 + 22, width_of("...   An"), "...   An"},
      {"too narrow for any character", 0, 1, "A"},
      {"wide enough for everything", 0, 10000, text + "   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(analysis_marquee_slice(text, c.offset, metrics, c.width), c.expected);
  }
  EXPECT_EQ(analysis_marquee_slice(QString(), 3, metrics, 100), QString());
}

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

  static void wait_for_analysis(TrackNookWindow& window) {
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return window.analyze_worker && window.analyze_worker->isFinished() &&
                 window.analyze_button->isEnabled();
        },
        15000));
  }

  static QString cell(const TrackNookWindow& window, const QString& name, int column) {
    for (int row = 0; row < window.table->rowCount(); ++row)
      if (window.table->item(row, W::COL_NAME)->text() == name)
        return window.table->item(row, column)->text();
    return QStringLiteral("<no row>");
  }
};

TEST_F(AnalysisControlsTest, ABatchTakesMissingAndFailedValuesAndReportsProjectsWithoutAudio) {
  add_project_on_disk("Missing", true);
  add_project_on_disk("Failed", true, "Err");
  add_project_on_disk("No Audio", false);
  add_project_on_disk("Done", true, "98");  // its key is still "-": taken as well
  auto window = open_analysis_window();
  MessageBoxWatcher boxes;

  window->analyze_button->click();
  EXPECT_FALSE(window->analyze_button->isEnabled());
  ASSERT_TRUE(window->analysis_progress);
  EXPECT_EQ(window->analysis_progress->second, 4);
  EXPECT_EQ(window->analyze_button->text(), "Analyze Audio");  // until the first progress
  wait_for_analysis(*window);

  EXPECT_EQ(window->analyze_button->text(), "Analyze Audio");
  EXPECT_FALSE(window->analysis_progress);
  EXPECT_EQ(cell(*window, "Missing.als", W::COL_BPM), "120");
  EXPECT_EQ(cell(*window, "Failed.als", W::COL_KEY), "Failed");
  EXPECT_EQ(cell(*window, "Done.als", W::COL_BPM), "120");
  EXPECT_EQ(cell(*window, "No Audio.als", W::COL_BPM), "-");
  ASSERT_EQ(boxes.seen.size(), 1);
  EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Information);
  EXPECT_EQ(boxes.seen[0].title, "Analysis Complete");
  EXPECT_EQ(boxes.seen[0].text,
            "Audio analysis is complete. All available matches were processed.");
  EXPECT_EQ(boxes.seen[0].informative_text,
            "Beta formats use project-named audio or unambiguous files in known export folders.");

  // Only the project without audio is left, and it is taken again by the next click.
  window->analyze_button->click();
  ASSERT_TRUE(window->analysis_progress);
  EXPECT_EQ(window->analysis_progress->second, 1);
  wait_for_analysis(*window);
  EXPECT_EQ(boxes.seen.size(), 2);
}

TEST_F(AnalysisControlsTest, ABatchWhereEveryProjectHadAudioEndsWithoutANotice) {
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
  EXPECT_TRUE(boxes.seen.isEmpty());
}

// A finished project shows in its row while the batch still runs, without the table being
// refilled: the selected row stays selected and the view stays where it was.
TEST_F(AnalysisControlsTest, AFinishedProjectUpdatesItsRowInPlaceWhileTheBatchRuns) {
  for (int i = 0; i < 60; ++i)
    add_project_on_disk(QStringLiteral("Done %1").arg(i), false, "100", "C Maj");
  add_project_on_disk("Quick", true);
  add_project_on_disk("hang", true);  // its analysis never answers
  auto window = open_analysis_window();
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
  EXPECT_FALSE(window->analyze_button->isEnabled()) << "the batch has ended";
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

TEST_F(AnalysisControlsTest, ProgressFitsOrScrollsOneCharacterPerTick) {
  auto window = open_window();
  QPushButton* button = window->analyze_button;

  button->setFixedWidth(400);
  window->on_analyze_progress(2, 5);
  EXPECT_EQ(button->text(), "Analyzing 2/5...");
  QTest::qWait(300);
  EXPECT_EQ(button->text(), "Analyzing 2/5...");

  // At the real width a long progress text scrolls; the slice always fits the bold font.
  button->setFixedWidth(130);
  window->on_analyze_progress(1234, 5678);
  const QString first = button->text();
  EXPECT_TRUE(QString("Analyzing 1234/5678...").startsWith(first)) << first.toStdString();
  EXPECT_LT(first.size(), 22);
  button->ensurePolished();
  EXPECT_LE(button->fontMetrics().horizontalAdvance(first), 130 - 28);
  EXPECT_TRUE(QTest::qWaitFor([&] { return button->text() != first; }, 1000));
  EXPECT_TRUE(QString("nalyzing 1234/5678...").startsWith(button->text()));

  // The same step keeps its scroll position; a language switch shows it in the new language.
  window->on_analyze_progress(1234, 5678);
  EXPECT_NE(button->text(), first);
  window->on_analyze_finished();
  EXPECT_EQ(button->text(), "Analyze Audio");
  QTest::qWait(300);
  EXPECT_EQ(button->text(), "Analyze Audio");
}

TEST_F(AnalysisControlsTest, ALanguageSwitchBeforeTheFirstProgressShowsStepZero) {
  add_project_on_disk("hang", true);  // the fake child never answers for this file
  auto window = open_analysis_window();
  window->analyze_button->setFixedWidth(400);
  window->analyze_button->click();
  window->toggle_language();
  EXPECT_EQ(window->analyze_button->text(), "正在分析 0/1...");
  window->toggle_language();
  EXPECT_EQ(window->analyze_button->text(), "Analyzing 0/1...");  // none finished yet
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
