// The settings dialog and its label editors: editor actions and buttons, nothing written before
// Save, the three outcomes of Save on real files, and destinations that cannot be used.
#include "ui/dialogs/settings_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <functional>

#include "core/config.h"
#include "core/database/catalogue.h"
#include "core/database/connection.h"
#include "core/database/option_labels.h"
#include "core/i18n.h"
#include "modal_helper.h"
#include "support/temp_home.h"
#include "ui/dialogs/option_labels_editor.h"

namespace tracknook::test {
namespace {

// Binds translate to one language so the editor and dialog can be built in English or Chinese; the
// string literal passed in is captured as a pointer and lives for the whole program.
TranslateFn translator_for(const char* language) {
  return [language](const QString& text, const QVariantMap& values) {
    return translate(text, language, values);
  };
}

// Collects the texts the list displays, which can differ from values() because the display is
// translated while values() keeps the raw labels.
QStringList shown_texts(const OptionLabelsEditor& editor) {
  QStringList texts;
  for (int row = 0; row < editor.list_widget->count(); ++row)
    texts << editor.list_widget->item(row)->text();
  return texts;
}

// Each case starts a fresh editor from its own list, optionally picks a current row, runs at most
// one action, then checks the stored values, the current row (-1 for none) and which buttons are
// enabled.
TEST(OptionLabelsEditorTest, ActionsKeepTheListAndButtonsInStep) {
  const QStringList abc = {"A", "B", "C"};
  const struct {
    const char* name;
    QStringList start;
    int current;  // row made current before the action; -2 leaves the editor as built
    std::function<void(OptionLabelsEditor&)> act;
    QStringList values;
    int row;
    bool remove, up, down;
  } cases[] = {
      {"as built", abc, -2, {}, abc, 0, true, false, true},
      {"empty list", {}, -2, {}, {}, -1, false, false, false},
      {"up on the first row", abc, 0, [](auto& e) { e.move_selected(-1); }, abc, 0, true, false,
       true},
      {"down from the middle",
       abc,
       1,
       [](auto& e) { e.move_selected(1); },
       {"A", "C", "B"},
       2,
       true,
       true,
       false},
      {"down on the last row", abc, 2, [](auto& e) { e.move_selected(1); }, abc, 2, true, true,
       false},
      {"up from the last row",
       abc,
       2,
       [](auto& e) { e.move_selected(-1); },
       {"A", "C", "B"},
       1,
       true,
       true,
       true},
      {"remove the last row",
       abc,
       2,
       [](auto& e) { e.remove_selected(); },
       {"A", "B"},
       1,
       true,
       true,
       false},
      {"remove the first row",
       abc,
       0,
       [](auto& e) { e.remove_selected(); },
       {"B", "C"},
       0,
       true,
       false,
       true},
      {"remove the only row",
       {"A"},
       0,
       [](auto& e) { e.remove_selected(); },
       {},
       -1,
       false,
       false,
       false},
      {"remove with no current row", abc, -1, [](auto& e) { e.remove_selected(); }, abc, -1, false,
       false, false},
      {"insert below row 2",
       {"A", "B", "C", "D"},
       2,
       [](auto& e) { e.insert_label("New"); },
       {"A", "B", "C", "New", "D"},
       3,
       true,
       true,
       true},
      {"insert with no current row",
       abc,
       -1,
       [](auto& e) { e.insert_label(" New "); },
       {"A", "B", "C", "New"},
       3,
       true,
       true,
       false},
      {"insert a dash",
       {"A"},
       0,
       [](auto& e) { e.insert_label("-"); },
       {"A", "-"},
       1,
       true,
       true,
       false},
      {"full case folding",
       {"Straße"},
       0,
       [](auto& e) { e.insert_label("STRASSE"); },
       {"Straße"},
       0,
       true,
       false,
       false},
      {"case of a default", DEFAULT_STATUS_OPTIONS, 0, [](auto& e) { e.insert_label("mixing"); },
       DEFAULT_STATUS_OPTIONS, 0, true, false, true},
      {"blank", abc, 0, [](auto& e) { e.insert_label(" \t"); }, abc, 0, true, false, true},
      {"restore defaults",
       {"Custom", "Mine"},
       1,
       [](auto& e) { e.restore_defaults(); },
       DEFAULT_STATUS_OPTIONS,
       0,
       true,
       false,
       true},
  };
  // Example, "down from the middle": row 1 ("B") is current, move_selected(1) swaps it with "C" to
  // give A, C, B, and the selection follows to row 2, so Down is disabled as it is now the last
  // row. Inserting with no current row trims " New " and appends it. "STRASSE" is refused because
  // it folds to the same text as "Straße". A blank label is ignored.
  for (const auto& c : cases) {
    // The last argument's defaults are what restore_defaults brings back, as the final case
    // expects.
    OptionLabelsEditor editor("Status", c.start, DEFAULT_STATUS_OPTIONS, translator_for("en"));
    // -2 keeps the row the constructor chose: row 0 for a non-empty list, -1 for an empty one, as
    // the first two cases show. -1 clears the selection explicitly.
    if (c.current != -2) editor.list_widget->setCurrentRow(c.current);
    if (c.act) c.act(editor);
    EXPECT_EQ(editor.values(), c.values) << c.name;
    EXPECT_EQ(editor.list_widget->currentRow(), c.row) << c.name;
    EXPECT_EQ(editor.remove_button->isEnabled(), c.remove) << c.name;
    EXPECT_EQ(editor.move_up_button->isEnabled(), c.up) << c.name;
    EXPECT_EQ(editor.move_down_button->isEnabled(), c.down) << c.name;
    // Add and Restore stay enabled in every case, even with an empty list or no selection.
    EXPECT_TRUE(editor.add_button->isEnabled() && editor.restore_button->isEnabled()) << c.name;
  }
}

// With the Chinese translator "Demo" is displayed translated while "Straße" is shown as typed.
// Duplicates are judged on the raw values, so typing the displayed form of "Demo" still adds a new
// label.
TEST(OptionLabelsEditorTest, AddingComparesRawValuesAndSaysWhenALabelExists) {
  OptionLabelsEditor editor("Status", {"Demo", "Straße"}, DEFAULT_STATUS_OPTIONS,
                            translator_for("zh"));
  EXPECT_EQ(editor.title_label->text(), "状态");
  EXPECT_EQ(shown_texts(editor), QStringList({"小样", "Straße"}));

  // Arms a handler for the next input dialog that checks its title and prompt, types the given
  // text and accepts. The returned object reports whether the handler ran.
  const auto type_and_accept = [](const QString& text) {
    return act_on_next_modal<QInputDialog>([text](QInputDialog* input) {
      EXPECT_EQ(input->windowTitle(), "添加自定义标签");
      EXPECT_EQ(input->labelText(), "自定义标签会在所有语言界面中按输入原样显示。\n标签");
      input->setTextValue(text);
      input->accept();
    });
  };
  // "小样" is how "Demo" is shown, but the raw values differ.
  {
    // The constructor made row 0 current, so the new label goes in below "Demo", at row 1.
    auto typing = type_and_accept("小样");
    editor.add_label();
    EXPECT_TRUE(typing->acted());
  }
  EXPECT_EQ(editor.values(), QStringList({"Demo", "小样", "Straße"}));

  SeenMessage seen;
  {
    // "STRASSE" folds to the same text as "Straße", so a message box reports the duplicate and the
    // list stays as it was.
    auto typing = type_and_accept("STRASSE");
    auto answer = answer_next_message(seen);
    editor.add_label();
    EXPECT_TRUE(answer->acted());
  }
  EXPECT_EQ(seen.title, "标签已存在");
  EXPECT_EQ(seen.text, "该标签已经在列表中。");
  EXPECT_EQ(editor.values(), QStringList({"Demo", "小样", "Straße"}));

  // A rejected input adds nothing, even though text was typed.
  auto cancel = act_on_next_modal<QInputDialog>([](QInputDialog* input) {
    input->setTextValue("Cancelled");
    input->reject();
  });
  editor.add_label();
  EXPECT_EQ(editor.values(), QStringList({"Demo", "小样", "Straße"}));
}

// Each test gets a temporary home with a catalogue at old/studio_standard.db. That path is
// registered as the current location, and the catalogue is initialised with one project row.
class SettingsDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    db_path = home.file("old/studio_standard.db");
    set_db_path(TRACKNOOK_CONFIG, db_path);
    init_db(TRACKNOOK_CONFIG);
    // The project row lets the move test prove that the catalogue was copied rather than created
    // anew.
    open_db(db_path, [](Connection& c) {
      c.exec(
          "INSERT INTO projects (path, name, daw) VALUES ('/m/song.als', 'song.als', 'Ableton')");
    });
  }

  // Edits a user would make: a new status label, the context list emptied, the DAW selector.
  static void make_edits(SettingsDialog& dialog) {
    // With no current row, insert_label appends, so the saved status list becomes the defaults
    // followed by "Stems Sent" (EDITED_STATUS).
    dialog.status_labels_editor->list_widget->setCurrentRow(-1);
    dialog.status_labels_editor->insert_label("Stems Sent");
    // An empty context list is saved as no rows in the "type" category.
    dialog.type_labels_editor->set_values({});
    // The DAW button is found by its selectorKey property, and checking it makes "daw" the stored
    // quick_selector.
    for (QAbstractButton* button : dialog.selector_buttons->buttons())
      if (button->property("selectorKey") == "daw") button->setChecked(true);
  }

  // Rows are ordered by sort_order, so both the content and the order of the labels are compared.
  static QStringList labels(const QString& db, const char* category) {
    return open_db(db, [&](Connection& c) {
      QStringList values;
      SQLite::Statement q =
          c.prepare("SELECT label FROM option_labels WHERE category = ? ORDER BY sort_order");
      Connection::bind_all(q, category);
      while (q.executeStep())
        values << column_text(q, 0);
      return values;
    });
  }

  // "(absent)" tells a missing row apart from a row holding an empty value.
  static QString preference(const QString& db) {
    return open_db(db, [](Connection& c) {
      SQLite::Statement q = c.prepare("SELECT value FROM app_preferences WHERE key = ?");
      Connection::bind_all(q, "quick_selector");
      return q.executeStep() ? column_text(q, 0) : QStringLiteral("(absent)");
    });
  }

  // Reads the stored location straight from QSettings, so the persisted value is checked as well
  // as get_db_path.
  static QString stored_location() {
    return QSettings(SETTINGS_ORGANIZATION, TRACKNOOK_CONFIG.settings_key)
        .value("db_path")
        .toString();
  }

  // The state of a catalogue no Save has reached: default labels in both categories and no
  // quick_selector row.
  void expect_untouched(const QString& db) {
    EXPECT_EQ(labels(db, "status"), DEFAULT_STATUS_OPTIONS);
    EXPECT_EQ(labels(db, "type"), DEFAULT_CONTEXT_OPTIONS);
    EXPECT_EQ(preference(db), "(absent)");
  }

  TempHome home;
  QString db_path;
};

const QStringList EDITED_STATUS = DEFAULT_STATUS_OPTIONS + QStringList{"Stems Sent"};

// Edits and the pending folder live only in the dialog until Save. set_pending_folder appends the
// catalogue's file name, so home/new becomes home/new/studio_standard.db. Reject writes nothing
// and creates no folder.
TEST_F(SettingsDialogTest, NothingIsWrittenBeforeSaveAndCancelWritesNothing) {
  SettingsDialog dialog(TRACKNOOK_CONFIG, translator_for("en"));
  EXPECT_EQ(dialog.database_path_edit->text(), db_path);
  EXPECT_EQ(dialog.selected_quick_selector(), "status");
  make_edits(dialog);
  dialog.set_pending_folder(home.file("new"));
  EXPECT_EQ(dialog.database_path_edit->text(), home.file("new/studio_standard.db"));
  dialog.reject();
  expect_untouched(db_path);
  EXPECT_EQ(get_db_path(TRACKNOOK_CONFIG), db_path);
  EXPECT_FALSE(QFileInfo::exists(home.file("new")));
}

// Two passes: no pending folder at all, and the current folder reached through a symbolic link.
// Both count as the current place, so no question is asked and the edits go straight into the
// existing catalogue.
TEST_F(SettingsDialogTest, SaveWithoutAMoveStoresTheEditsWithoutAQuestion) {
  // The link must exist for the second pass to test anything.
  ASSERT_TRUE(QFile::link(home.file("old"), home.file("alias")));
  // The current place written through a link is no move either.
  for (const QString& folder : {QString(), home.file("alias")}) {
    SettingsDialog dialog(TRACKNOOK_CONFIG, translator_for("en"));
    make_edits(dialog);
    if (!folder.isEmpty()) dialog.set_pending_folder(folder);
    SeenMessage seen;
    // Armed with No, so a question that did appear would decline the save and make the checks
    // below fail.
    auto answer = answer_next_message(seen, QMessageBox::No);
    dialog.save();
    EXPECT_FALSE(answer->acted()) << folder.toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(labels(db_path, "status"), EDITED_STATUS);
    EXPECT_EQ(labels(db_path, "type"), QStringList());
    EXPECT_EQ(preference(db_path), "daw");
    EXPECT_EQ(get_db_path(TRACKNOOK_CONFIG), db_path);
  }
}

// The folder name holds markup, and the question must show it literally, so its format is expected
// to be plain text.
TEST_F(SettingsDialogTest, SaveToAFreePlaceCopiesTheCatalogueAndStoresTheEditsThere) {
  SettingsDialog dialog(TRACKNOOK_CONFIG, translator_for("en"));
  make_edits(dialog);
  const QString folder = home.file("new <b>place</b>");
  const QString target = folder + "/studio_standard.db";
  dialog.set_pending_folder(folder);

  SeenMessage seen;
  {
    // Yes confirms the move. The question text names the full target file.
    auto answer = answer_next_message(seen, QMessageBox::Yes);
    dialog.save();
    ASSERT_TRUE(answer->acted());
  }
  EXPECT_EQ(seen.title, "Settings");
  EXPECT_EQ(seen.text, "Save database to this location?\n" + target);
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  // The in-memory configuration and the stored QSettings value must both point at the new file.
  EXPECT_EQ(get_db_path(TRACKNOOK_CONFIG), target);
  EXPECT_EQ(stored_location(), target);
  // The project row arrived with the copy, so the old catalogue's data was carried over.
  EXPECT_EQ(open_db(target,
                    [](Connection& c) {
                      return c.database().execAndGet("SELECT name FROM projects").getString();
                    }),
            "song.als");
  EXPECT_EQ(labels(target, "status"), EDITED_STATUS);
  EXPECT_EQ(labels(target, "type"), QStringList());
  EXPECT_EQ(preference(target), "daw");
  expect_untouched(db_path);  // the old catalogue stays as it was
}

// When the destination already holds a catalogue, Save switches to it but applies none of the
// edits. Each catalogue keeps its own quick_selector: "status" in the target and "type" in the
// current one.
TEST_F(SettingsDialogTest, SaveToAnExistingCatalogueSaysSoAndLeavesItsOwnSettings) {
  const QString target = home.file("other/studio_standard.db");
  init_db(TRACKNOOK_CONFIG, target);
  set_app_preference(TRACKNOOK_CONFIG, "quick_selector", "type");  // into the current one
  open_db(target, [](Connection& c) {
    c.exec("INSERT INTO app_preferences (key, value) VALUES ('quick_selector', 'status')");
  });

  SettingsDialog dialog(TRACKNOOK_CONFIG, translator_for("zh"));
  make_edits(dialog);
  // The folder holds a file named studio_standard.db, so the dialog treats the move as a switch to
  // an existing catalogue.
  dialog.set_pending_folder(home.file("other"));
  SeenMessage seen;
  {
    auto answer = answer_next_message(seen, QMessageBox::Yes);
    dialog.save();
    ASSERT_TRUE(answer->acted());
  }
  EXPECT_EQ(seen.title, "设置");
  EXPECT_EQ(seen.text, "这个位置已经有一个数据库：\n" + target +
                           "\n\n要切换到它吗？你对标签和快捷选择类别的修改不会应用到它。");
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(get_db_path(TRACKNOOK_CONFIG), target);
  // The edits are applied nowhere: the target keeps its defaults and its own preference, and the
  // old catalogue keeps its labels and "type".
  EXPECT_EQ(labels(target, "status"), DEFAULT_STATUS_OPTIONS);
  EXPECT_EQ(preference(target), "status");
  EXPECT_EQ(preference(db_path), "type");
  EXPECT_EQ(labels(db_path, "status"), DEFAULT_STATUS_OPTIONS);
}

// A move fails to happen in three ways: the user answers No, the folder is really a file, or the
// target file is not a catalogue. In each case the dialog is not accepted, the location is
// unchanged in both stores, the edits remain in the editor, and the old catalogue is untouched.
TEST_F(SettingsDialogTest, ADeclinedOrFailedMoveKeepsTheDialogOpenWithItsEdits) {
  write_file(home.file("a_file"), "a file where a folder is expected");
  write_file(home.file("text/studio_standard.db"), "a text file, not a catalogue at all");
  const struct {
    const char* name;
    QString folder;
    QMessageBox::StandardButton answer;
    bool error;
  } cases[] = {
      {"answered No", home.file("new"), QMessageBox::No, false},
      {"folder is a file", home.file("a_file"), QMessageBox::Yes, true},
      {"non-catalogue file", home.file("text"), QMessageBox::Yes, true},
  };
  for (const auto& c : cases) {
    SettingsDialog dialog(TRACKNOOK_CONFIG, translator_for("en"));
    make_edits(dialog);
    dialog.set_pending_folder(c.folder);
    SeenMessage question, error;
    std::unique_ptr<ModalAction> error_answer;
    {
      // The first box is the move question, answered with the case's button. A second box, if one
      // appears, is recorded in error and error_answer.
      auto ask = answer_next_two_messages(question, c.answer, error, error_answer);
      dialog.save();
      ASSERT_TRUE(ask->acted()) << c.name;
    }
    // An error box appears only when the move was attempted and failed, not when the user declined
    // it.
    EXPECT_EQ(error_answer->acted(), c.error) << c.name;
    if (c.error) {
      EXPECT_EQ(error.title, "Error") << c.name;
      EXPECT_TRUE(
          error.text.startsWith("The database could not be moved and stays where it "
                                "was.\n\n"))
          << c.name;
      EXPECT_EQ(error.format, Qt::PlainText) << c.name;
    }
    EXPECT_NE(dialog.result(), QDialog::Accepted) << c.name;
    EXPECT_EQ(get_db_path(TRACKNOOK_CONFIG), db_path) << c.name;
    EXPECT_EQ(stored_location(), db_path) << c.name;
    EXPECT_EQ(dialog.status_labels_editor->values(), EDITED_STATUS) << c.name;
    expect_untouched(db_path);
  }
  // Neither the declined move nor the failed ones created the new folder.
  EXPECT_FALSE(QFileInfo::exists(home.file("new")));
}

// An unknown stored kind leaves no selector button checked. The chooser opens at the parent of the
// pending catalogue's folder, and Save with nothing checked stores "status".
TEST_F(SettingsDialogTest, ChooserStartsAboveTheChosenFolderAndAnUnknownKindSavesStatus) {
  set_app_preference(TRACKNOOK_CONFIG, "quick_selector", "bogus");
  SettingsDialog dialog(TRACKNOOK_CONFIG, translator_for("en"));
  EXPECT_EQ(dialog.selector_buttons->checkedButton(), nullptr);

  QDir().mkpath(home.file("music/catalogues"));
  QStringList starts;
  const auto choose = [&](const QString& folder) {
    return act_on_next_modal<QFileDialog>([&starts, folder](QFileDialog* chooser) {
      EXPECT_EQ(chooser->windowTitle(), "Select Database Save Location");
      starts << chooser->directory().absolutePath();
      if (folder.isEmpty()) {
        chooser->reject();
        return;
      }
      chooser->setDirectory(folder);
      static_cast<QDialog*>(chooser)->accept();
    });
  };
  {
    auto cancel = choose(QString());
    dialog.choose_database_location();
    ASSERT_TRUE(cancel->acted());
    EXPECT_EQ(dialog.pending_db_path, db_path);
  }
  {
    auto pick = choose(home.file("music/catalogues"));
    dialog.choose_database_location();
    ASSERT_TRUE(pick->acted());
  }
  EXPECT_EQ(dialog.pending_db_path, home.file("music/catalogues/studio_standard.db"));
  {
    auto cancel = choose(QString());
    dialog.choose_database_location();
    ASSERT_TRUE(cancel->acted());
  }
  // The first two openings start at home, the parent of old/. After music/catalogues was picked,
  // the third starts at home/music, its parent.
  EXPECT_EQ(starts, QStringList({home.path(), home.path(), home.file("music")}));

  dialog.set_pending_folder(home.file("old"));  // the current place again: no move
  dialog.save();
  // With no button checked, "status" replaces "bogus" even though no move took place.
  EXPECT_EQ(preference(db_path), "status");
}

}  // namespace
}  // namespace tracknook::test
