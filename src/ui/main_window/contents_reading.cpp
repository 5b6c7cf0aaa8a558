// The background reading of what is inside each project: started after every sync for the
// projects whose file changed, shown as a quiet line in the footer, stopped by the next sync
// (and started again after it) and by the orderly close. Errors are one "[!]" line from the
// worker, never a box: the user did not ask for this work.
#include <QLabel>
#include <QThread>
#include <exception>

#include "audio/contents_worker.h"
#include "core/database/catalogue.h"
#include "core/status_line.h"
#include "ui/main_window/tracknook_window.h"

namespace tracknook {

std::shared_ptr<AnalysisProcessBudget> TrackNookWindow::process_budget() {
  // A changed process count takes effect once no process of the old budget runs.
  if (!_process_budget ||
      (_process_budget->slots() != analysis_processes && _process_budget->in_use() == 0))
    _process_budget = std::make_shared<AnalysisProcessBudget>(analysis_processes);
  return _process_budget;
}

void TrackNookWindow::_start_contents_read() {
  if (_close_requested) return;
  if (contents_worker && contents_worker->isRunning()) {
    // It listed its projects before this sync ended: one more read follows it.
    _contents_read_again = true;
    return;
  }
  _contents_read_again = false;
  QString db_path;
  try {
    db_path = get_db_path(config);
  } catch (const std::exception& error) {
    print_status_line(QStringLiteral("[!] Project Contents Error: ") +
                      QString::fromUtf8(error.what()));
    return;
  }
  auto worker = std::make_unique<ContentsWorker>(db_path, analysis_program, ANALYSIS_DEADLINE,
                                                 analysis_processes, process_budget());
  connect(worker.get(), &ContentsWorker::contents_progress, this,
          &TrackNookWindow::_on_contents_progress);
  connect(worker.get(), &QThread::finished, this, &TrackNookWindow::_on_contents_read_finished);
  worker->start();
  contents_worker = std::move(worker);
}

void TrackNookWindow::_interrupt_contents_read() {
  if (contents_worker && contents_worker->isRunning()) contents_worker->requestInterruption();
}

void TrackNookWindow::_on_contents_progress(int current, int total) {
  contents_progress = std::pair(current, total);
  _show_contents_progress();
}

void TrackNookWindow::_show_contents_progress() {
  if (!contents_progress || !contents_worker || !contents_worker->isRunning() || _close_requested) {
    contents_progress_label->hide();
    return;
  }
  const auto [current, total] = *contents_progress;
  contents_progress_label->setText(
      tr_(QStringLiteral("Reading projects {current} / {total}"),
          {{QStringLiteral("current"), current}, {QStringLiteral("total"), total}}));
  contents_progress_label->show();
}

void TrackNookWindow::_on_contents_read_finished() {
  contents_progress.reset();
  _show_contents_progress();
  if (_contents_read_again && !_close_requested) _start_contents_read();
}

}  // namespace tracknook
