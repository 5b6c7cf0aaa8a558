// Everything the details panel shows about one project, read from the catalogue alone (no
// project file is opened): its row, what was read from inside it and the states on this machine.
#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "core/database/project_contents_store.h"

namespace tracknook {

// Where the tempo in the table came from.
enum class TempoSource { none, project_file, audio, user };

struct ProjectDetails {
  QString path;
  QString name;
  QString daw;
  QString bpm;
  QString detected_bpm;
  QString key_sig;
  QString analyzed_audio;
  QString notes;
  std::optional<ContentsRow> contents;  // none until the project's contents were read
  TempoSource tempo_source() const;
};

// The project's details; none when it is not in the catalogue. A few indexed reads.
std::optional<ProjectDetails> project_details(const QString& db_path, const QString& path);

// The missing counts of the table's marker, as a sentence ("2 plugins and 14 samples missing");
// empty when nothing is missing. translate: the window's translating callable.
QString missing_summary(
    int plugins, int samples,
    const std::function<QString(const QString&, const QVariantMap&)>& translate);

}  // namespace tracknook
