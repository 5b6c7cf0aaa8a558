// What the user sees of a batch besides its progress: the Stop button and the end notice, which
// says how many projects were analysed, how many had no exported audio and how many failed.
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <cstdio>
#include <exception>

#include "core/database/analysis_outcome.h"
#include "core/database/catalogue.h"
#include "ui/main_window/tracknook_window.h"

namespace tracknook {

void TrackNookWindow::on_analyze_button_clicked() {
  if (analyze_worker && analyze_worker->isRunning())
    stop_analysis();
  else
    start_analyze_all();
}

void TrackNookWindow::stop_analysis() {
  if (!analyze_worker || !analyze_worker->isRunning() || _analysis_stop_requested) return;
  // The same orderly interruption a close uses: the project under way ends, the rest wait.
  _analysis_stop_requested = true;
  analyze_worker->requestInterruption();
  if (analysis_progress)
    _set_analysis_progress_text(analysis_progress->first, analysis_progress->second);
}

bool TrackNookWindow::_show_analysis_notice(int skipped) {
  AnalysisOutcome outcome;
  try {
    outcome = analysis_outcome(get_db_path(config), _analysis_targets, _analysis_history_mark);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Could not read the analysis results: %s\n", error.what());
  }
  const int failed = static_cast<int>(outcome.failed.size());
  const int total = static_cast<int>(_analysis_targets.size());

  QStringList lines;
  if (skipped > 0)
    lines << tr_(QStringLiteral("{count} had no exported audio. Export a mix beside the project "
                                "and analyse again, or enter the tempo by hand in the BPM "
                                "column."),
                 {{QStringLiteral("count"), skipped}});
  if (failed > 0)
    lines << tr_(QStringLiteral("{count} could not be analysed; their names are in the details."),
                 {{QStringLiteral("count"), failed}});
  if (_analysis_stop_requested)
    lines << tr_(
        QStringLiteral("Stopped before the end: the remaining projects were not "
                       "analysed."));
  if (skipped > 0)
    lines << tr_(QStringLiteral(
        "Beta formats use project-named audio or unambiguous files in known export folders."));
  const QString text =
      tr_(QStringLiteral("{analysed} of {total} projects analysed."),
          {{QStringLiteral("analysed"), outcome.analysed}, {QStringLiteral("total"), total}});

  // A batch that changed nothing and would tell what the last notice told is not told again:
  // clicking Analyze Audio over the same projects without audio repeats no box.
  QStringList sorted_targets = _analysis_targets;
  sorted_targets.sort();
  const QString notice = sorted_targets.join(u'\n') + u'\x1f' + QString::number(skipped) + u'\x1f' +
                         outcome.failed.join(u'\n');
  if (outcome.analysed == 0 && notice == _last_analysis_notice) return false;
  _last_analysis_notice = notice;

  QMessageBox box(failed > 0 ? QMessageBox::Warning : QMessageBox::Information,
                  _analysis_stop_requested ? tr_(QStringLiteral("Analysis Stopped"))
                                           : tr_(QStringLiteral("Analysis Complete")),
                  text, QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.setInformativeText(lines.join(QStringLiteral("\n\n")));
  if (failed > 0) box.setDetailedText(outcome.failed.join(u'\n'));
  _exec_message_box(box);
  return true;
}

}  // namespace tracknook
