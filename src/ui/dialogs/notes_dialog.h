// The Project Notes dialog: shows one project's notes read-only and turns into an editor on Edit.
// It never writes the catalogue; each save is announced through note_saved and stored by the
// receiver, which calls mark_save_failed() when it could not store the text.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "ui/translate_fn.h"

class QPlainTextEdit;
class QPushButton;

namespace tracknook {

class NotesDialog : public QDialog {
  Q_OBJECT

 public:
  // Without a translate_text the texts stay in English.
  explicit NotesDialog(const QString& current_notes, TranslateFn translate_text = {},
                       QWidget* parent = nullptr);

  void set_editing(bool editing);
  bool is_editing() const { return editing_; }
  void begin_edit();
  void cancel_edit();
  void save_notes();
  // Tells the dialog that the text just announced was not stored: it stays in its edit state
  // with the text as typed, and the last saved text stays what Cancel brings back.
  void mark_save_failed() { save_failed_ = true; }

  // Escape or the window's close control while edited text is unsaved asks first.
  void reject() override;

  // Runs the discard question (a modal box); tests answer it without a nested event loop.
  std::function<int(QDialog&)> run_dialog = [](QDialog& dialog) { return dialog.exec(); };

  QString saved_notes;
  QPlainTextEdit* notes_edit = nullptr;
  QPushButton* close_button = nullptr;
  QPushButton* edit_button = nullptr;
  QPushButton* cancel_button = nullptr;
  QPushButton* save_button = nullptr;

 Q_SIGNALS:
  void note_saved(const QString& text);

 private:
  QString tr_(const QString& text) const;
  bool _confirm_discard();

  const TranslateFn translate_text_;
  bool editing_ = false;
  bool save_failed_ = false;
};

}  // namespace tracknook
