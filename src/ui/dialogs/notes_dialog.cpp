/*
 * Shows one project's notes in a plain-text editor that stays read-only until Edit, which swaps
 * the Close and Edit buttons for Cancel and Save. saved_notes holds the last accepted text: Cancel
 * restores it, and reject compares against it to decide whether to ask before closing. Saving
 * trims the text, emits note_saved, and commits the text to saved_notes only if no receiver called
 * mark_save_failed during that emission. That works when the receiver handles the signal before
 * the emit returns, as a direct connection does.
 */
#include "ui/dialogs/notes_dialog.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "core/i18n.h"

namespace tracknook {

namespace {

const char* const NOTES_DIALOG_STYLE =
    "QDialog { background-color: #1e1e1e; color: white; }\n"
    "QPlainTextEdit { background-color: #2c2c2e; color: white; border: 1px solid #3a3a3c; "
    "border-radius: 6px; padding: 8px; }\n"
    "QPushButton { background-color: #3a3a3c; color: white; border: 1px solid #48484a; "
    "border-radius: 6px; padding: 7px 14px; }";

}  // namespace

NotesDialog::NotesDialog(const QString& current_notes, TranslateFn translate_text, QWidget* parent)
    : QDialog(parent), saved_notes(current_notes), translate_text_(std::move(translate_text)) {
  setWindowTitle(tr_(QStringLiteral("Project Notes")));
  resize(520, 320);
  setStyleSheet(QString::fromLatin1(NOTES_DIALOG_STYLE));

  auto* layout = new QVBoxLayout(this);
  notes_edit = new QPlainTextEdit(saved_notes);
  notes_edit->setPlaceholderText(tr_(QStringLiteral("No notes yet.")));
  layout->addWidget(notes_edit);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  close_button = new QPushButton(tr_(QStringLiteral("Close")));
  edit_button = new QPushButton(tr_(QStringLiteral("Edit")));
  cancel_button = new QPushButton(tr_(QStringLiteral("Cancel")));
  save_button = new QPushButton(tr_(QStringLiteral("Save")));
  save_button->setObjectName(QStringLiteral("primaryButton"));
  for (QPushButton* button : {close_button, edit_button, cancel_button, save_button}) {
    // No button is auto-default, so pressing Enter does not click the focused button or a default
    // one.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);

  connect(close_button, &QPushButton::clicked, this, &QDialog::accept);
  connect(edit_button, &QPushButton::clicked, this, &NotesDialog::begin_edit);
  connect(cancel_button, &QPushButton::clicked, this, &NotesDialog::cancel_edit);
  connect(save_button, &QPushButton::clicked, this, &NotesDialog::save_notes);

  // The dialog starts in the read-only view, with Close and Edit showing.
  set_editing(false);
}

QString NotesDialog::tr_(const QString& text) const {
  // Without an injected function, the application-wide translate is used.
  return translate_text_ ? translate_text_(text, {}) : translate(text);
}

void NotesDialog::set_editing(bool editing) {
  editing_ = editing;
  notes_edit->setReadOnly(!editing);
  close_button->setVisible(!editing);
  edit_button->setVisible(!editing);
  cancel_button->setVisible(editing);
  save_button->setVisible(editing);
  // Focus moves into the editor only when editing starts.
  if (editing) notes_edit->setFocus();
}

void NotesDialog::begin_edit() {
  set_editing(true);
  notes_edit->moveCursor(QTextCursor::End);  // typing adds to the notes rather than before them
}

void NotesDialog::cancel_edit() {
  // Drops whatever was typed since the last successful save.
  notes_edit->setPlainText(saved_notes);
  set_editing(false);
}

void NotesDialog::save_notes() {
  const QString text = notes_edit->toPlainText().trimmed();
  // Reset before each emit, so a failure flag left by an earlier attempt cannot block this one.
  save_failed_ = false;
  Q_EMIT note_saved(text);
  // The receiver reported a failure: the dialog stays in edit mode with the typed text, and
  // saved_notes is unchanged.
  if (save_failed_) return;
  saved_notes = text;
  set_editing(false);
}

void NotesDialog::reject() {
  // Compares the trimmed text, because save stores the trimmed text; for example, saved "mix" and
  // edited "mix\n" count as unchanged, and the dialog closes without asking.
  if (editing_ && notes_edit->toPlainText().trimmed() != saved_notes && !_confirm_discard()) return;
  QDialog::reject();
}

bool NotesDialog::_confirm_discard() {
  QMessageBox box(QMessageBox::Question, tr_(QStringLiteral("Project Notes")),
                  tr_(QStringLiteral("Discard the unsaved changes to these notes?")),
                  QMessageBox::NoButton, this);
  QPushButton* discard =
      box.addButton(tr_(QStringLiteral("Discard")), QMessageBox::DestructiveRole);
  QPushButton* keep = box.addButton(tr_(QStringLiteral("Keep Editing")), QMessageBox::RejectRole);
  box.setDefaultButton(keep);
  // Escape answers Keep Editing, so discarding needs an explicit click.
  box.setEscapeButton(keep);
  run_dialog(box);
  // Any other outcome, including closing the question box, keeps the dialog open.
  return box.clickedButton() == discard;
}

}  // namespace tracknook
