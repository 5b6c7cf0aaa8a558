/*
 * Edits one ordered list of label values in a QListWidget. Each item shows the translated label
 * but keeps the raw value under Qt::UserRole, and values() reads those raw values back in row
 * order. add_label asks for text and hands it to insert_label, which trims it, rejects blanks and
 * case-folded duplicates, and inserts it below the current row. Remove, move and restore change
 * the list through the widget, and button states are refreshed by update_buttons, either called
 * directly or reached through currentRowChanged. Nothing is stored here; the owner reads values()
 * when it wants them.
 */
#include "ui/dialogs/option_labels_editor.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/unicode_text.h"
#include "ui/dialogs/message_box.h"

namespace tracknook {

OptionLabelsEditor::OptionLabelsEditor(const QString& title, const QStringList& values,
                                       const QStringList& default_values, TranslateFn translate,
                                       QWidget* parent)
    : QWidget(parent), translate_text(std::move(translate)), defaults(default_values) {
  // Shorthand for the literal button texts; the title comes in as a QString and is translated
  // directly below.
  const auto tr = [this](const char* text) { return translate_text(QString::fromUtf8(text), {}); };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);

  auto* header = new QHBoxLayout;
  title_label = new QLabel(translate_text(title, {}));
  restore_button = new QPushButton(tr("Restore Defaults"));
  restore_button->setObjectName(QStringLiteral("quietButton"));
  header->addWidget(title_label);
  header->addStretch();
  header->addWidget(restore_button);
  layout->addLayout(header);

  list_widget = new QListWidget;
  list_widget->setSelectionMode(QAbstractItemView::SingleSelection);
  list_widget->setAlternatingRowColors(true);
  // Tall enough for the eight default status labels without scrolling.
  list_widget->setMinimumHeight(250);
  layout->addWidget(list_widget, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(6);
  add_button = new QPushButton(tr("Add"));
  remove_button = new QPushButton(tr("Remove"));
  move_up_button = new QPushButton(tr("Move Up"));
  move_down_button = new QPushButton(tr("Move Down"));
  for (QPushButton* button : {add_button, remove_button, move_up_button, move_down_button})
    buttons->addWidget(button);
  layout->addLayout(buttons);

  connect(restore_button, &QPushButton::clicked, this, &OptionLabelsEditor::restore_defaults);
  connect(add_button, &QPushButton::clicked, this, &OptionLabelsEditor::add_label);
  connect(remove_button, &QPushButton::clicked, this, &OptionLabelsEditor::remove_selected);
  connect(move_up_button, &QPushButton::clicked, this, [this] { move_selected(-1); });
  connect(move_down_button, &QPushButton::clicked, this, [this] { move_selected(1); });

  // The list is filled before currentRowChanged is connected, so this first fill refreshes the
  // buttons only through set_values' own call.
  set_values(values);
  // From here on, every change of the current row, including those made by insert, remove and
  // move, updates the buttons.
  connect(list_widget, &QListWidget::currentRowChanged, this, &OptionLabelsEditor::update_buttons);
  update_buttons();
}

QListWidgetItem* OptionLabelsEditor::_make_item(const QString& value) const {
  // The item text is the translation, while UserRole keeps the raw value, so values() never
  // returns translated text.
  auto* item = new QListWidgetItem(translate_text(value, {}));
  item->setData(Qt::UserRole, value);
  return item;
}

void OptionLabelsEditor::set_values(const QStringList& values) {
  list_widget->clear();
  for (const QString& value : values)
    list_widget->addItem(_make_item(value));
  // Selecting row 0 gives insert_label a row to insert after; an empty list has no current row, so
  // the next insert goes to the end.
  if (list_widget->count() > 0) list_widget->setCurrentRow(0);
  update_buttons();
}

QStringList OptionLabelsEditor::values() const {
  QStringList result;
  for (int row = 0; row < list_widget->count(); ++row)
    result << list_widget->item(row)->data(Qt::UserRole).toString();
  return result;
}

void OptionLabelsEditor::add_label() {
  // The prompt has two lines: the note about custom labels, then the field caption.
  const QString prompt =
      translate_text(QStringLiteral("Custom labels appear exactly as entered in every language."),
                     {}) +
      u'\n' + translate_text(QStringLiteral("Label"), {});
  bool ok = false;
  const QString text =
      QInputDialog::getText(this, translate_text(QStringLiteral("Add Custom Label"), {}), prompt,
                            QLineEdit::Normal, QString(), &ok);
  // A cancelled dialog changes nothing.
  if (!ok) return;
  const QString label = trim_unicode_space(text);
  // A blank answer is dropped silently; only a duplicate gets a message.
  if (label.isEmpty()) return;
  if (!insert_label(label))
    show_message_box(this, QMessageBox::Information,
                     translate_text(QStringLiteral("Label Already Exists"), {}),
                     translate_text(QStringLiteral("That label is already in the list."), {}));
}

bool OptionLabelsEditor::insert_label(const QString& text) {
  // Trimmed again because insert_label can be called directly, not only from add_label.
  const QString label = trim_unicode_space(text);
  if (label.isEmpty()) return false;
  const QString folded = fold_case(label);
  // The check compares raw values, not the shown translations; with "Mixing" listed, " mixing "
  // trims to "mixing", folds to the same text and is rejected.
  for (const QString& value : values())
    if (fold_case(value) == folded) return false;
  const int current = list_widget->currentRow();
  // With 3 rows and row 1 current, the label goes in at row 2; with no current row, it goes in at
  // 3, the end.
  const int row = current >= 0 ? current + 1 : list_widget->count();
  list_widget->insertItem(row, _make_item(label));
  list_widget->setCurrentRow(row);
  update_buttons();
  return true;
}

void OptionLabelsEditor::remove_selected() {
  const int row = list_widget->currentRow();
  if (row >= 0) {
    // takeItem only detaches the item, so it is deleted here.
    delete list_widget->takeItem(row);
    // Keeps a selection at the same index, or at the new last row: removing row 4 of 5 leaves 4
    // rows, and min(4, 3) selects row 3.
    if (list_widget->count() > 0)
      list_widget->setCurrentRow(std::min(row, list_widget->count() - 1));
  }
  update_buttons();
}

void OptionLabelsEditor::move_selected(int offset) {
  const int row = list_widget->currentRow();
  const int destination = row + offset;
  // Moves past either end, such as Move Up on row 0, are ignored.
  if (row < 0 || destination < 0 || destination >= list_widget->count()) return;
  QListWidgetItem* item = list_widget->takeItem(row);
  // The same item is reinserted rather than recreated, so its text and raw value move with it.
  list_widget->insertItem(destination, item);
  list_widget->setCurrentRow(destination);
}

void OptionLabelsEditor::restore_defaults() {
  set_values(defaults);
}

void OptionLabelsEditor::update_buttons() {
  const int row = list_widget->currentRow();
  const int count = list_widget->count();
  remove_button->setEnabled(row >= 0);
  // Move Up needs a row above and Move Down a row below: in a 3-row list with row 2 current, only
  // Remove and Move Up are enabled.
  move_up_button->setEnabled(row > 0);
  move_down_button->setEnabled(row >= 0 && row < count - 1);
  add_button->setEnabled(true);
  restore_button->setEnabled(true);
}

}  // namespace tracknook
