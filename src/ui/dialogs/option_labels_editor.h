// A small editor for one ordered list of option labels (status or context): add, remove, move,
// restore the defaults. It only edits its list; the settings dialog stores it on Save.
#pragma once

#include <QStringList>
#include <QWidget>

#include "ui/translate_fn.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tracknook {

class OptionLabelsEditor : public QWidget {
  Q_OBJECT

 public:
  // title is the English heading, shown translated; values the labels to start with; defaults
  // the labels Restore Defaults brings back.
  OptionLabelsEditor(const QString& title, const QStringList& values, const QStringList& defaults,
                     TranslateFn translate_text, QWidget* parent = nullptr);

  void set_values(const QStringList& values);
  // The raw label values, in list order (items show their translation).
  QStringList values() const;

  // Asks for a label and inserts it below the current row (at the end when there is none).
  void add_label();
  // Inserts text, as add_label does with an answer; false when it is blank or already listed
  // (letter case ignored with full case folding: "STRASSE" matches "Straße").
  bool insert_label(const QString& text);
  void remove_selected();
  void move_selected(int offset);
  void restore_defaults();
  void update_buttons();

  const TranslateFn translate_text;
  const QStringList defaults;
  QLabel* title_label = nullptr;
  QListWidget* list_widget = nullptr;
  QPushButton* restore_button = nullptr;
  QPushButton* add_button = nullptr;
  QPushButton* remove_button = nullptr;
  QPushButton* move_up_button = nullptr;
  QPushButton* move_down_button = nullptr;

 private:
  QListWidgetItem* _make_item(const QString& value) const;
};

}  // namespace tracknook
