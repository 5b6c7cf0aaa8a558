// The Project Notes dialog: read and edit states, what a save announces, Cancel, and closing
// with unsaved text.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/i18n.h"
#include "ui/dialogs/notes_dialog.h"

namespace tracknook::test {
namespace {

// Collects the texts of the four footer buttons in a fixed order (Close, Edit, Cancel, Save),
// keeping only those visible relative to the dialog, so that tests which never show the dialog can
// still check which buttons the current state offers.
QStringList visible_buttons(const NotesDialog& dialog) {
  QStringList texts;
  for (const QPushButton* button :
       {dialog.close_button, dialog.edit_button, dialog.cancel_button, dialog.save_button})
    if (button->isVisibleTo(&dialog)) texts << button->text();
  return texts;
}

// Replaces the whole editor text in one step rather than typing keys, so the dialog sees the text
// exactly as given, blanks included.
void type_text(NotesDialog& dialog, const QString& text) {
  dialog.notes_edit->setPlainText(text);
}

// The translator passed in sends every label through translate(text, "zh"), so the title,
// placeholder and button texts below come out in Chinese.
TEST(NotesDialog, OpensReadOnlyAndSwitchesToEditing) {
  NotesDialog dialog("",
                     [](const QString& text, const QVariantMap&) { return translate(text, "zh"); });
  EXPECT_EQ(dialog.windowTitle(), "工程备注");
  EXPECT_EQ(dialog.size(), QSize(520, 320));
  EXPECT_TRUE(dialog.notes_edit->isReadOnly());
  EXPECT_EQ(dialog.notes_edit->placeholderText(), "暂无备注。");
  EXPECT_EQ(visible_buttons(dialog), QStringList({"关闭", "编辑"}));
  EXPECT_EQ(dialog.save_button->objectName(), "primaryButton");

  // Clicking Edit makes the editor writable and swaps Close and Edit for Cancel and Save.
  dialog.edit_button->click();
  EXPECT_FALSE(dialog.notes_edit->isReadOnly());
  EXPECT_EQ(visible_buttons(dialog), QStringList({"取消", "保存"}));
}

TEST(NotesDialog, SaveAnnouncesTrimmedTextAndCancelBringsBackTheLastSave) {
  NotesDialog dialog("old");
  QSignalSpy saved(&dialog, &NotesDialog::note_saved);

  dialog.begin_edit();
  // Leading and trailing blank lines and spaces go, but the inner empty line and the second line's
  // indentation stay, giving "first line\n\n  second"; the editor keeps the untrimmed text.
  type_text(dialog, "\n  first line\n\n  second  \n \n");
  dialog.save_button->click();
  ASSERT_EQ(saved.size(), 1);
  EXPECT_EQ(saved[0][0].toString(), "first line\n\n  second");
  EXPECT_EQ(dialog.notes_edit->toPlainText(), "\n  first line\n\n  second  \n \n");
  EXPECT_EQ(visible_buttons(dialog), QStringList({"Close", "Edit"}));

  dialog.begin_edit();
  type_text(dialog, "changed");
  // Cancel brings back the last saved, trimmed text, not the "old" the dialog opened with.
  dialog.cancel_button->click();
  EXPECT_EQ(dialog.notes_edit->toPlainText(), "first line\n\n  second");

  dialog.begin_edit();
  // Text made only of blanks saves as an empty note.
  type_text(dialog, "   ");
  dialog.save_button->click();
  ASSERT_EQ(saved.size(), 2);
  EXPECT_EQ(saved[1][0].toString(), "");
}

TEST(NotesDialog, FailedSaveStaysInEditingWithTheTextKept) {
  NotesDialog dialog("stored");
  // With the dialog as context in the same thread, this handler runs during the Save click, so the
  // failure is marked before the checks below.
  QObject::connect(&dialog, &NotesDialog::note_saved, &dialog,
                   [&](const QString&) { dialog.mark_save_failed(); });
  dialog.begin_edit();
  type_text(dialog, "new words");
  dialog.save_button->click();
  EXPECT_TRUE(dialog.is_editing());
  EXPECT_EQ(dialog.notes_edit->toPlainText(), "new words");
  EXPECT_EQ(dialog.saved_notes, "stored");
}

TEST(NotesDialog, EscapeWithUnsavedTextAsksBeforeDiscarding) {
  struct Case {
    const char* name;
    // Empty typed text leaves the editor at "note"; "note  \n" trims back to "note", so that case
    // counts as unchanged and must not ask.
    QString typed;       // empty: nothing changed
    const char* answer;  // button of the question to press, or null when none may be asked
    bool closes;
  };
  const Case cases[] = {
      {"unchanged", "", nullptr, true},
      {"only blanks added", "note  \n", nullptr, true},
      {"keep editing", "new text", "Keep Editing", false},
      {"discard", "new text", "Discard", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NotesDialog dialog("note");
    QSignalSpy saved(&dialog, &NotesDialog::note_saved);
    QStringList asked;
    // The dialog runs its question through this hook instead of a blocking exec; the test presses
    // the wanted button at once and returns the resulting answer, pressing nothing when no answer
    // is given.
    dialog.run_dialog = [&](QDialog& box) {
      auto& question = dynamic_cast<QMessageBox&>(box);
      asked << question.text();
      for (QAbstractButton* button : question.buttons())
        if (c.answer && button->text() == c.answer) button->click();
      return question.result();
    };
    // Shown first so that isVisible below tells whether Escape closed the dialog.
    dialog.show();
    dialog.begin_edit();
    if (!c.typed.isEmpty()) type_text(dialog, c.typed);
    QTest::keyClick(&dialog, Qt::Key_Escape);

    EXPECT_EQ(asked.size(), c.answer ? 1 : 0);
    if (c.answer) {
      EXPECT_EQ(asked[0], "Discard the unsaved changes to these notes?");
    }
    EXPECT_EQ(dialog.isVisible(), !c.closes);
    if (!c.closes) {
      EXPECT_TRUE(dialog.is_editing());
      EXPECT_EQ(dialog.notes_edit->toPlainText(), c.typed);
    }
    EXPECT_EQ(saved.size(), 0);
  }
}

}  // namespace
}  // namespace tracknook::test
