// The window's Settings, Export CSV and About buttons: the reload after Save, the language, a move
// refused while a sync writes, and the export through the save dialog to the success or error box.
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

#include "core/database/option_labels.h"
#include "main_window_fixture.h"
#include "modal_helper.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/settings_dialog.h"

namespace tracknook::test {
namespace {

using W = TrackNookWindow;

class SettingsExportTest : public MainWindowTest {
 protected:
  static void select_daw_kind(SettingsDialog* dialog) {
    for (QAbstractButton* button : dialog->selector_buttons->buttons())
      if (button->property("selectorKey") == "daw") button->setChecked(true);
  }

  // Chooses path in the next save or folder dialog.
  static std::unique_ptr<ModalAction> choose_in_file_dialog(const QString& path) {
    return act_on_next_modal<QFileDialog>([path](QFileDialog* dialog) {
      // selectFile leaves the name field alone while it has the focus, which the dialog gives it
      // at some point after showing: without the focus the choice always lands.
      if (QWidget* focused = dialog->focusWidget()) focused->clearFocus();
      dialog->selectFile(path);
      static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept checks the name
    });
  }
};

TEST_F(SettingsExportTest, SaveReloadsTheQuickSelectorAndCancelLeavesIt) {
  add_project({.name = "a.als", .tag = "Mixing"});
  add_project({.name = "b.als", .daw = "FLStudio"});
  auto window = open_window();
  window->status_combo->setCurrentIndex(window->status_combo->findData("Mixing"));
  ASSERT_EQ(window->table->rowCount(), 1);

  {
    auto cancel = act_on_next_modal<SettingsDialog>([](SettingsDialog* dialog) {
      select_daw_kind(dialog);
      dialog->cancel_button->click();
    });
    window->settings_button->click();
    ASSERT_TRUE(cancel->acted());
  }
  EXPECT_EQ(window->quick_selector_kind, "status");
  EXPECT_EQ(window->status_combo->currentData().toString(), "Mixing");

  {
    auto save = act_on_next_modal<SettingsDialog>([](SettingsDialog* dialog) {
      select_daw_kind(dialog);
      dialog->save_button->click();
    });
    window->settings_button->click();
    ASSERT_TRUE(save->acted());
  }
  EXPECT_EQ(window->quick_selector_kind, "daw");
  EXPECT_EQ(window->status_combo->currentData().toString(), "All");
  EXPECT_EQ(window->status_combo->count(), 3);  // All, Ableton, FL Studio (Beta)
  EXPECT_EQ(window->table->rowCount(), 2);
}

// The language chosen in Settings applies on Save only, and the dialog opens on the current one.
TEST_F(SettingsExportTest, TheLanguageChosenInSettingsAppliesOnSave) {
  auto window = open_window();
  ASSERT_EQ(window->language, "en");
  for (const bool save : {false, true}) {
    QString shown;
    auto choose = act_on_next_modal<SettingsDialog>([&](SettingsDialog* dialog) {
      shown = dialog->language_combo->currentData().toString();
      dialog->language_combo->setCurrentIndex(dialog->language_combo->findData("zh"));
      (save ? dialog->save_button : dialog->cancel_button)->click();
    });
    window->settings_button->click();
    ASSERT_TRUE(choose->acted());
    EXPECT_EQ(shown, "en");
    EXPECT_EQ(window->language, save ? "zh" : "en");
    EXPECT_EQ(window->analyze_button->text(), save ? "分析音频" : "Analyze Audio");
  }
}

TEST_F(SettingsExportTest, AMoveIsRefusedWhileASyncHoldsTheWriteLock) {
  const QString root = home.file("root");
  write_file(root + "/song/song.als");
  open_db(db_path, [&](Connection& conn) {
    conn.exec("INSERT INTO scan_paths (path, last_scan) VALUES (?, 0)", root);
  });
  auto window = open_window();
  SQLite::Database lock(db_path.toStdString(), SQLite::OPEN_READWRITE);
  lock.exec("BEGIN IMMEDIATE");
  window->start_sync();
  ASSERT_TRUE(window->sync_worker->isRunning());

  SeenMessage seen;
  std::unique_ptr<ModalAction> refusal;
  {
    auto settings = act_on_next_modal<SettingsDialog>([&](SettingsDialog* dialog) {
      dialog->set_pending_folder(home.file("elsewhere"));
      refusal = answer_next_message(seen);
      dialog->save_button->click();
      EXPECT_TRUE(dialog->isVisible());  // still open, with its edits
      dialog->cancel_button->click();
    });
    window->settings_button->click();
    ASSERT_TRUE(settings->acted());
  }
  ASSERT_TRUE(refusal && refusal->acted());
  EXPECT_EQ(seen.text,
            "The database cannot be moved while a sync or an audio analysis is running. Try again "
            "when it has finished.");
  EXPECT_EQ(get_db_path(TRACKNOOK_CONFIG), db_path);
  EXPECT_FALSE(QFileInfo::exists(home.file("elsewhere")));

  lock.exec("ROLLBACK");
  wait_for_sync(*window);
  EXPECT_EQ(column(*window, W::COL_NAME), QStringList({"song.als"}));
}

TEST_F(SettingsExportTest, ExportAddsTheSuffixAndReportsThePathAsPlainText) {
  add_project({.name = "a, b.als"});
  auto window = open_window();
  window->toggle_language();  // Chinese: the boxes speak it, the file stays English
  QDir().mkpath(home.file("exports"));
  const QString chosen = home.file("exports/a <b>list");

  SeenMessage seen;
  {
    auto choose = choose_in_file_dialog(chosen);
    auto answer = answer_next_message(seen);
    window->export_button->click();
    ASSERT_TRUE(choose->acted());
    ASSERT_TRUE(answer->acted());
  }
  EXPECT_EQ(seen.title, "成功");
  EXPECT_EQ(seen.text, "数据已导出到 " + chosen + ".csv");
  EXPECT_EQ(seen.format, Qt::PlainText);
  QFile file(chosen + ".csv");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().startsWith("Favorite,DAW,Name,Folder,"));
}

TEST_F(SettingsExportTest, ExportOntoTheCatalogueOrAFullDeviceEndsInTheErrorBox) {
  add_project({.name = "a.als"});
  auto window = open_window();
  const QFileInfo before(db_path);
  QStringList targets = {db_path};
  // The chooser adds ".csv" to a bare name, so the full device is reached through a link.
  if (QFileInfo::exists("/dev/full") && QFile::link("/dev/full", home.file("full.csv")))
    targets << home.file("full.csv");
  for (const QString& target : targets) {
    // An existing target first gets the chooser's own overwrite question, then the result box.
    SeenMessage overwrite, result;
    std::unique_ptr<ModalAction> result_answer;
    auto choose = choose_in_file_dialog(target);
    auto answers = answer_next_two_messages(overwrite, QMessageBox::Yes, result, result_answer);
    window->export_button->click();
    ASSERT_TRUE(choose->acted()) << target.toStdString();
    ASSERT_TRUE(result_answer && result_answer->acted()) << target.toStdString();
    EXPECT_EQ(result.title, "Error") << target.toStdString();
    EXPECT_EQ(result.icon, QMessageBox::Critical) << target.toStdString();
    EXPECT_EQ(result.format, Qt::PlainText) << target.toStdString();
  }
  EXPECT_EQ(QFileInfo(db_path).size(), before.size());
  EXPECT_EQ(column(*window, W::COL_NAME), QStringList({"a.als"}));
  window->refresh_table();
  EXPECT_EQ(column(*window, W::COL_NAME), QStringList({"a.als"}));
}

TEST_F(SettingsExportTest, AboutOpensFromItsButton) {
  auto window = open_window();
  auto close = act_on_next_modal<AboutDialog>([](AboutDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "About TrackNook");
    dialog->close_button->click();
  });
  window->about_button->click();
  EXPECT_TRUE(close->acted());
}

}  // namespace
}  // namespace tracknook::test
