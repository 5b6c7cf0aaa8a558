// What a finished analysis batch did, read back from the catalogue: every project the batch
// wrote left one analysis_history row, so the rows added since the batch began name them.
#pragma once

#include <QString>
#include <QStringList>

namespace tracknook {

// The newest analysis_history id, 0 when there is none; taken when a batch starts.
long long newest_history_id(const QString& db_path);

struct AnalysisOutcome {
  int analysed = 0;    // written with a tempo or key
  QStringList failed;  // names of the written projects whose BPM or key reads "Err"
};

// The outcome of the projects among `paths` written since the history id `after_id`.
AnalysisOutcome analysis_outcome(const QString& db_path, const QStringList& paths,
                                 long long after_id);

}  // namespace tracknook
