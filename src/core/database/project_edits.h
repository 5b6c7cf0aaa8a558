// The user's edits of projects. Each call is one short transaction on its own connection and
// returns how many project rows it changed (0: the projects are no longer listed).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/database/project_rows.h"

namespace tracknook::catalogue {

// The two label columns a menu writes: the status (`tag`) and the context (`project_type`).
enum class LabelField { status, context };
// The field stored in the named column ("tag", "project_type"); none for any other name.
std::optional<LabelField> label_field_named(const QString& column);

int set_favorite(const QString& db_path, const QStringList& paths, int value);
int set_label(const QString& db_path, const QStringList& paths, LabelField field,
              const QString& value);
// Writes the BPM or key as typed (a correction leaves the detected BPM alone).
int set_value(const QString& db_path, const QString& path, EditedValue field, const QString& value);
int set_notes(const QString& db_path, const QString& path, const QString& notes);

// Steps each project back to the values before its last analysis (its newest history row, which
// goes). Returns how many projects were restored; one failure restores none.
int restore_before_last_analysis(const QString& db_path, const QStringList& paths);
// Resets BPM, key, analysed audio and detected BPM and removes every history row of the projects.
int clear_analysis_results(const QString& db_path, const QStringList& paths);

}  // namespace tracknook::catalogue
