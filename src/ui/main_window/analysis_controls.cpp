// The Analyze Audio button: starting batches, their progress in the footer, and what the window
// does when a batch ends. Stopping a batch and the end notice are in analysis_feedback.cpp.
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTimer>
#include <cstdio>
#include <exception>

#include "audio/analyze_worker.h"
#include "core/catalogue_error_text.h"
#include "core/database/analysis_outcome.h"
#include "core/database/analysis_results.h"
#include "core/database/catalogue.h"
#include "core/status_line.h"
#include "ui/main_window/tracknook_window.h"
#include "ui/widgets/marquee_table_widget.h"

namespace tracknook {

void TrackNookWindow::start_analyze_all() {
  if (!config.enable_audio_analysis) return;
  QStringList paths;
  try {
    paths = catalogue::analysis_candidates(get_db_path(config));
  } catch (const std::exception& error) {
    // A locked or damaged catalogue: say so and start nothing.
    const QString text = QString::fromUtf8(error.what());
    print_status_line(QStringLiteral("[!] Analysis Worker Error: ") + text);
    QMessageBox box(QMessageBox::Warning, tr_(QStringLiteral("Error")),
                    tr_(QStringLiteral("The catalogue could not be read. It may be busy or "
                                       "damaged; nothing was analysed.")),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(tr_(catalogue_error_reason(text)));
    _exec_message_box(box);
    return;
  }
  if (paths.isEmpty()) return;
  // Projects whose last analysis was made from the files as they are now are passed over.
  _start_analysis(paths, true);
}

void TrackNookWindow::force_analyze_rows(const QStringList& paths) {
  if (!config.enable_audio_analysis) return;
  _start_analysis(paths);
}

bool TrackNookWindow::_start_analysis(const QStringList& paths, bool pass_over_settled) {
  if (analyze_worker && analyze_worker->isRunning()) return false;
  // Once a close is requested no worker starts: the window is only finishing work.
  if (_close_requested) return false;

  QStringList targets;
  QSet<QString> seen;
  for (const QString& path : paths) {
    if (path.isEmpty() || seen.contains(path)) continue;
    seen.insert(path);
    targets << path;
  }
  if (targets.isEmpty()) return false;
  QString db_path;
  try {
    db_path = get_db_path(config);
  } catch (const std::exception& error) {
    print_status_line(QStringLiteral("[!] Analysis Worker Error: ") +
                      QString::fromUtf8(error.what()));
    return false;
  }

  // The end notice counts the projects the batch writes: those with history rows past this one.
  try {
    _analysis_history_mark = newest_history_id(db_path);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Could not read the analysis history: %s\n", error.what());
    _analysis_history_mark = 0;
  }
  _analysis_targets = targets;
  _analysis_stop_requested = false;
  analysis_progress = std::pair(0, static_cast<int>(targets.size()));
  _analysis_error.reset();
  _set_analysis_progress_text(0, static_cast<int>(targets.size()));

  // The batch shares the processes with the reading of contents, which gives way to it.
  auto worker =
      std::make_unique<AnalyzeWorker>(targets, db_path, analysis_program, find_best_audio,
                                      pass_over_settled, analysis_processes, process_budget());
  connect(worker.get(), &AnalyzeWorker::progress_update, this,
          &TrackNookWindow::on_analyze_progress);
  connect(worker.get(), &AnalyzeWorker::failed_analysis, this,
          &TrackNookWindow::_on_analysis_failed);
  connect(worker.get(), &AnalyzeWorker::project_written, this,
          &TrackNookWindow::_on_project_written);
  connect(worker.get(), &AnalyzeWorker::finished_analysis, this,
          &TrackNookWindow::on_analyze_finished);
  worker->start();
  analyze_worker = std::move(worker);
  return true;
}

void TrackNookWindow::on_analyze_progress(int current, int total) {
  analysis_progress = std::pair(current, total);
  _set_analysis_progress_text(current, total);
}

// While a batch runs the button is Stop (Stopping... once pressed) and the footer's bar shows
// "current / total"; the numbers read the same in both languages.
void TrackNookWindow::_set_analysis_progress_text(int current, int total) {
  if (analyze_button) {
    analyze_button->setText(_analysis_stop_requested ? tr_(QStringLiteral("Stopping..."))
                                                     : tr_(QStringLiteral("Stop")));
    analyze_button->setEnabled(!_analysis_stop_requested);
    analyze_button->setToolTip(tr_(QStringLiteral("Stop the analysis after the current project")));
  }
  analysis_progress_bar->setRange(0, std::max(1, total));
  analysis_progress_bar->setValue(std::clamp(current, 0, total));
  analysis_progress_bar->setFormat(QStringLiteral("%1 / %2").arg(current).arg(total));
  analysis_progress_bar->setToolTip(
      tr_(QStringLiteral("Analyzing {current}/{total}..."),
          {{QStringLiteral("current"), current}, {QStringLiteral("total"), total}}));
  analysis_progress_bar->show();
}

void TrackNookWindow::_set_analyze_button_text(const QString& text) {
  analysis_progress_bar->hide();
  if (!analyze_button) return;
  analyze_button->setText(text);
  analyze_button->setToolTip(QString());
}

void TrackNookWindow::_on_project_written(const QString& path,
                                          const catalogue::StoredAnalysis& values) {
  QTableWidgetItem* bpm = nullptr;
  QTableWidgetItem* key = nullptr;
  for (int row = 0, rows = table->rowCount(); row < rows && !bpm; ++row) {
    QTableWidgetItem* item = table->item(row, COL_BPM);
    if (item && item->data(Qt::UserRole).toString() == path) {
      bpm = item;
      key = table->item(row, COL_KEY);
    }
  }
  if (!bpm || !key) return;  // filtered out: the refresh at the batch's end shows it
  const QString audio_name = QFileInfo(values.analyzed_audio).fileName();
  bpm->setText(values.bpm);
  key->setText(values.key_sig);
  for (QTableWidgetItem* cell : {bpm, key})
    cell->setToolTip(value_tooltip(cell->text(), audio_name, values.analysis_error));
}

void TrackNookWindow::_on_analysis_failed(const QString& error) {
  _analysis_error = error;
}

void TrackNookWindow::on_analyze_finished(int skipped) {
  analysis_progress.reset();
  _set_analyze_button_text(tr_(QStringLiteral("Analyze Audio")));
  if (analyze_button) analyze_button->setEnabled(true);
  refresh_table();

  const std::optional<QString> error = std::exchange(_analysis_error, std::nullopt);
  if (!_close_when_analysis_finishes) {
    // A batch that ended on an error: say so rather than report a normal end.
    if (error) {
      QMessageBox box(QMessageBox::Warning, tr_(QStringLiteral("Analysis Failed")),
                      tr_(QStringLiteral("Audio analysis stopped because of an error. The "
                                         "projects finished before it were saved.")),
                      QMessageBox::Ok, this);
      box.setTextFormat(Qt::PlainText);
      box.setInformativeText(tr_(catalogue_error_reason(*error)));
      _exec_message_box(box);
    } else {
      _show_analysis_notice(skipped);
    }
  }
  if (_close_when_analysis_finishes) {
    _close_when_analysis_finishes = false;
    QTimer::singleShot(0, this, &QWidget::close);
  }
}

}  // namespace tracknook
