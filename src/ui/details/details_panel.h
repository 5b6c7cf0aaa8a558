// The details panel beside the project table: what one project holds (DAW and version, tempo and
// where it came from, key, time signature, length, the exported audio, plugins, samples, notes)
// and what of it is on this machine. Filled from the catalogue only; reading it takes a few
// indexed queries on the GUI thread, no project file is opened.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "core/database/project_details.h"
#include "ui/translate_fn.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tracknook {

class DetailsPanel : public QWidget {
  Q_OBJECT

 public:
  explicit DetailsPanel(TranslateFn translate, QWidget* parent = nullptr);

  // Reads the project from the catalogue and shows it; an empty path (or a project that is not
  // listed) shows the hint to select one. Throws on a catalogue error.
  void show_project(const QString& db_path, const QString& path);
  void show_details(const std::optional<ProjectDetails>& details);
  // Shows the same project again in the current language.
  void retranslate();
  const std::optional<ProjectDetails>& details() const { return _details; }

  QLabel* title = nullptr;
  QLabel* subtitle = nullptr;
  QLabel* tempo_value = nullptr;
  QLabel* key_value = nullptr;
  QLabel* time_signature_value = nullptr;
  QLabel* length_value = nullptr;
  QPushButton* audio_button = nullptr;  // the exported audio; a click reveals it
  QLabel* audio_none = nullptr;
  QLabel* plugins_heading = nullptr;
  QLabel* plugins_missing = nullptr;
  QLabel* plugins_note = nullptr;
  QTreeWidget* plugins = nullptr;
  QLabel* samples_heading = nullptr;
  QLabel* samples_missing = nullptr;
  QLabel* samples_note = nullptr;
  QTreeWidget* samples = nullptr;
  QLabel* notes_heading = nullptr;
  QLabel* notes = nullptr;
  QLabel* hint = nullptr;  // shown while no project is selected

 Q_SIGNALS:
  // A plugin's row was clicked: show the projects that use it.
  void plugin_activated(const QString& name);
  void reveal_requested(const QString& path);

 private:
  void _build();
  void _fill();
  void _fill_plugins();
  void _fill_samples();
  void _set_texts();
  QString plugins_note_text() const;
  QString samples_note_text() const;

  const TranslateFn _tr;
  std::optional<ProjectDetails> _details;
  QWidget* _content = nullptr;
  QList<QLabel*> _field_labels;
};

}  // namespace tracknook
