// The folders dialog: adding roots exactly as chosen, and removing a root with exactly the
// project rows under it.
#include <gtest/gtest.h>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "core/config.h"
#include "core/database/catalogue.h"
#include "core/database/connection.h"
#include "core/i18n.h"
#include "support/temp_home.h"
#include "ui/dialogs/folders_dialog.h"

namespace tracknook::test {
namespace {

// Each test gets a fresh catalogue in a temporary home, with the config pointing at it and its
// schema created.
class FoldersDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    db_path = home.file("catalogue/studio.db");
    set_db_path(TRACKNOOK_CONFIG, db_path);
    init_db(TRACKNOOK_CONFIG);
  }

  // Sorted, so the checks do not depend on the order of the list.
  QStringList listed(const FoldersDialog& dialog) const {
    QStringList items;
    for (int i = 0; i < dialog.list_widget->count(); ++i)
      items << dialog.list_widget->item(i)->text();
    items.sort();
    return items;
  }

  // The first column of every result row as text, sorted.
  QStringList query(const std::string& sql) const {
    QStringList values;
    open_db(db_path, [&](Connection& conn) {
      SQLite::Statement statement = conn.prepare(sql);
      while (statement.executeStep())
        values << column_text(statement, 0);
    });
    values.sort();
    return values;
  }

  // Each path gets a project row and one history row, so the removal test can check that history
  // outlives its project.
  void add_rows(const QStringList& paths) const {
    open_db(db_path, [&](Connection& conn) {
      for (const QString& path : paths) {
        conn.exec("INSERT INTO projects (path, name, daw) VALUES (?, 'x.als', 'Ableton')", path);
        conn.exec(
            "INSERT INTO analysis_history (project_path, bpm, key_sig, analyzed_audio, created_at) "
            "VALUES (?, '-', '-', '', 0)",
            path);
      }
    });
  }

  static TranslateFn english() {
    return [](const QString& text, const QVariantMap& values) {
      return translate(text, "en", values);
    };
  }

  TempHome home;
  QString db_path;
};

TEST_F(FoldersDialogTest, ShowsItsTextsInTheWindowsLanguage) {
  // The dialog's texts come through the translation function it is given, here the Chinese one.
  FoldersDialog dialog(TRACKNOOK_CONFIG, [](const QString& text, const QVariantMap& values) {
    return translate(text, "zh", values);
  });
  EXPECT_EQ(dialog.windowTitle(), "管理扫描文件夹");
  QStringList buttons;
  for (const QPushButton* button : dialog.findChildren<QPushButton*>())
    buttons << button->text();
  EXPECT_EQ(buttons, QStringList({"+ 添加文件夹", "- 移除所选", "完成"}));
  EXPECT_TRUE(dialog.findChild<QLabel*>("foldersIntro")->text().startsWith("TrackNook 会列出"));
}

TEST_F(FoldersDialogTest, AddsEachPathExactlyAsChosenOnce) {
  FoldersDialog dialog(TRACKNOOK_CONFIG, english());
  dialog.add_folder_path("/music/a");
  dialog.add_folder_path("/music/a");       // the same path again: ignored
  dialog.add_folder_path("/music/a/");      // written differently: a root of its own
  dialog.add_folder_path("/music/a/live");  // nesting is not checked
  // Paths are compared as plain text: only the exact repeat is dropped.
  const QStringList expected = {"/music/a", "/music/a/", "/music/a/live"};
  EXPECT_EQ(listed(dialog), expected);
  EXPECT_EQ(query("SELECT path FROM scan_paths"), expected);
  // Every root starts unscanned; its zero reads back as text "0.0".
  EXPECT_EQ(query("SELECT DISTINCT last_scan FROM scan_paths"), QStringList({"0.0"}));
  // A second dialog lists the same roots, read back from the catalogue.
  EXPECT_EQ(listed(FoldersDialog(TRACKNOOK_CONFIG, english())), expected);
}

// A root takes a row only when the row's path equals it or starts with it plus a separator, and
// "_" and "%" match only themselves, so "/music/a" keeps "/music/ab", "/music/a_b" and
// "/music/a%".
TEST_F(FoldersDialogTest, RemovesTheRootAndExactlyTheRowsUnderItLiterally) {
  const struct {
    QString root;
    QStringList kept;  // of every row below
  } cases[] = {
      {"/music/a", {"/music/ab/x.als", "/music/a_b/x.als", "/music/a%/x.als", "/music/x.als"}},
      {"/music/a_b",
       {"/music/a/x.als", "/music/a/sub/y.als", "/music/a", "/music/ab/x.als", "/music/a%/x.als",
        "/music/x.als"}},
      {"/music/a%",
       {"/music/a/x.als", "/music/a/sub/y.als", "/music/a", "/music/ab/x.als", "/music/a_b/x.als",
        "/music/x.als"}},
      {"/music/", {}},  // a root written with its separator holds everything below it
  };
  const QStringList rows = {"/music/a/x.als",  "/music/a/sub/y.als", "/music/a",
                            "/music/ab/x.als", "/music/a_b/x.als",   "/music/a%/x.als",
                            "/music/x.als"};
  for (const auto& c : cases) {
    // Each case starts from empty tables, the departed rows included, before the same seven rows
    // are added.
    open_db(db_path, [](Connection& conn) {
      conn.exec("DELETE FROM projects");
      conn.exec("DELETE FROM scan_paths");
      conn.exec("DELETE FROM analysis_history");
      conn.exec("DELETE FROM departed_projects");
    });
    add_rows(rows);
    FoldersDialog dialog(TRACKNOOK_CONFIG, english());
    for (const QString& root :
         {QString("/music/a"), QString("/music/a_b"), QString("/music/a%"), QString("/music/")})
      dialog.add_folder_path(root);

    dialog.remove_folder();  // nothing selected: nothing happens
    EXPECT_EQ(query("SELECT path FROM projects").size(), rows.size()) << qPrintable(c.root);

    dialog.list_widget->setCurrentItem(dialog.list_widget->findItems(c.root, Qt::MatchExactly)[0]);
    QStringList asked;
    // The confirmation hook says No first, so the first removal must leave every row, and Yes on
    // the second call.
    dialog.confirm_removal = [&](const QString& root) {
      asked << root;
      return asked.size() > 1;  // No the first time, Yes the second
    };
    dialog.remove_folder();
    EXPECT_EQ(query("SELECT path FROM projects").size(), rows.size()) << qPrintable(c.root);
    dialog.remove_folder();
    EXPECT_EQ(asked, QStringList({c.root, c.root}));
    QStringList kept = c.kept;
    kept.sort();
    EXPECT_EQ(query("SELECT path FROM projects"), kept) << qPrintable(c.root);
    // The removed rows' values are kept for when the folder is added again.
    EXPECT_EQ(query("SELECT path FROM departed_projects").size() + kept.size(), rows.size())
        << qPrintable(c.root);
    EXPECT_FALSE(listed(dialog).contains(c.root)) << qPrintable(c.root);
    // Three of the four roots added remain after one is removed.
    EXPECT_EQ(listed(dialog).size(), 3) << qPrintable(c.root);
    // The history of removed projects stays.
    EXPECT_EQ(query("SELECT project_path FROM analysis_history").size(), rows.size())
        << qPrintable(c.root);
  }
}

}  // namespace
}  // namespace tracknook::test
