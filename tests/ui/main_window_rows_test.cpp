// What the user does to projects from the table: clicks by column, the value, BPM and right-click
// menus, in-place edits, batch actions, restoring and clearing analysis results, notes, and what
// a failed write shows. Menus and boxes are answered through the window's seams.
#include <SQLiteCpp/Database.h>

#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>

#include "core/database/option_labels.h"
#include "core/i18n.h"
#include "main_window_fixture.h"
#include "recorded_launches.h"
#include "ui/dialogs/notes_dialog.h"
#include "ui/platform/platform_tools.h"
#include "ui/widgets/value_edit_delegate.h"

namespace tracknook::test {
namespace {

using W = TrackNookWindow;

// A menu as the user sees it: "[x] " marks a checked entry, "(off) " a disabled one, "---" a
// separator and " >" a submenu.
QStringList entries(const QMenu& menu) {
  // Each action becomes one string; the checked mark is added before the disabled mark, so a
  // disabled checked entry reads "(off) [x] text".
  QStringList texts;
  for (const QAction* action : menu.actions()) {
    if (action->isSeparator()) {
      texts << "---";
      continue;
    }
    QString text = action->text();
    if (action->menu()) text += " >";
    if (action->isChecked()) text = "[x] " + text;
    if (!action->isEnabled()) text = "(off) " + text;
    texts << text;
  }
  return texts;
}

// The entry at a path such as "Set Status/Mixing".
QAction* find_entry(const QMenu& menu, const QString& path) {
  // Tried first so an entry such as "×3/2" is matched whole instead of being split at its slash
  // into the steps "×3" and "2".
  for (QAction* action : menu.actions())  // an entry whose text holds a "/", such as "×3/2"
    if (action->text() == path) return action;
  const QStringList steps = path.split('/');
  const QMenu* current = &menu;
  for (int i = 0; i < steps.size(); ++i) {
    QAction* found = nullptr;
    for (QAction* action : current->actions())
      if (action->text() == steps[i]) found = action;
    if (!found) return nullptr;
    if (i + 1 == steps.size()) return found;
    // Every step but the last must open a submenu; a plain action in the middle of the path gives
    // null.
    current = found->menu();
    if (!current) return nullptr;
  }
  return nullptr;
}

// Opens the window through open() and replaces its menu and dialog seams so nothing blocks: every
// menu shown is recorded in menus and answered with the entry named by pick, every message box
// adds "title: text" to boxes, and other dialogs go to on_dialog. Rows are found by the project
// path stored in each item's UserRole, and the catalogue is read and written directly through sql
// and stored.
class RowsTest : public MainWindowTest {
 public:
  struct ShownMenu {
    QString object_name;
    QStringList entries;
    QStringList submenu_entries;  // entries of the first submenu, if any
    QPoint at;
  };

  void open(const AppConfig& config = TRACKNOOK_CONFIG) {
    window = std::make_unique<TrackNookWindow>(config);
    wait_for_sync(*window);
    // The menu is recorded before while_menu_open runs, so a test can rebuild the table while the
    // menu counts as open; an empty pick returns null, which the window sees as a menu closed
    // without a choice.
    window->run_menu = [this](QMenu& menu, const QPoint& at) -> QAction* {
      ShownMenu shown{menu.objectName(), entries(menu), {}, at};
      for (const QAction* action : menu.actions())
        if (action->menu()) {
          shown.submenu_entries = entries(*action->menu());
          // Only the first submenu's entries are kept.
          break;
        }
      menus << shown;
      if (while_menu_open) while_menu_open();
      return pick.isEmpty() ? nullptr : find_entry(menu, pick);
    };
    window->run_dialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes << box->windowTitle() + ": " + box->text();
        if (answer_box) answer_box(*box);
        // answer_box may click one of the box's buttons; the box's result is then handed back to
        // the window as the dialog's answer.
        return box->result();
      }
      // Dialogs other than message boxes are rejected unless the test has set on_dialog.
      return on_dialog ? on_dialog(dialog) : int(QDialog::Rejected);
    };
  }

  // The same path add_project stores when a project is given no path of its own.
  QString path_of(const QString& name) const { return "/music/" + name; }

  // Rows are looked up by path rather than by number because sorting, moved rows and refreshes
  // change row order; gives null when no row holds the project.
  QTableWidgetItem* cell(const QString& name, int column) const {
    for (int row = 0; row < window->table->rowCount(); ++row)
      if (window->table->item(row, column)->data(Qt::UserRole).toString() == path_of(name))
        return window->table->item(row, column);
    return nullptr;
  }

  // Selects whole rows through the selection model, replacing any earlier selection, without
  // sending clicks that could open menus.
  void select(const QStringList& names) {
    window->table->clearSelection();
    for (const QString& name : names)
      window->table->selectionModel()->select(
          window->table->indexFromItem(cell(name, 0)),
          QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  // Right-clicks a cell of the project name's row (the selection is the test's to set).
  void right_click(const QString& name, int column) {
    // visualItemRect is in viewport coordinates, which is what show_context_menu is given here;
    // the point is the centre of the cell.
    window->show_context_menu(window->table->visualItemRect(cell(name, column)).center());
  }

  // Binds at most two parameters: the first through bind_all, the second as plain text at index 2;
  // a statement without parameters binds none.
  void sql(const std::string& statement, const QString& a = {}, const QString& b = {}) {
    open_db(db_path, [&](Connection& conn) {
      SQLite::Statement s = conn.prepare(statement);
      if (s.getBindParameterCount() >= 1) Connection::bind_all(s, a);
      if (s.getBindParameterCount() >= 2) s.bind(2, b.toStdString());
      s.exec();
    });
  }

  // Reads one field as text, so numbers compare as strings such as "1"; gives "<no row>" when no
  // project has that path.
  QString stored(const QString& name, const std::string& field) {
    QString value = "<no row>";
    open_db(db_path, [&](Connection& conn) {
      // The field is pasted into the SQL text; callers pass fixed column names.
      SQLite::Statement s = conn.prepare("SELECT " + field + " FROM projects WHERE path = ?");
      Connection::bind_all(s, path_of(name));
      if (s.executeStep()) value = column_text(s, 0);
    });
    return value;
  }

  void add_history(const QString& name, const QString& bpm, const QString& key,
                   const QString& audio) {
    open_db(db_path, [&](Connection& conn) {
      // History rows all get created_at 0, so the tests below depend on how the window orders rows
      // of equal time.
      conn.exec(
          "INSERT INTO analysis_history (project_path, bpm, key_sig, analyzed_audio, created_at) "
          "VALUES (?, ?, ?, ?, 0)",
          path_of(name), bpm, key, audio);
    });
  }

  std::unique_ptr<TrackNookWindow> window;
  QList<ShownMenu> menus;
  // Also used for paths through submenus such as "Set Status/Mixing".
  QString pick;  // entry the next menus choose; empty closes them
  std::function<void()> while_menu_open;
  QStringList boxes;  // "title: text" of every message box shown
  std::function<void(QMessageBox&)> answer_box;
  std::function<int(QDialog&)> on_dialog;
  RecordedLaunches launches;
};

// Moves Status and BPM to other visual places and then clicks every cell of the row: the action
// must follow the logical column, not the place on screen.
TEST_F(RowsTest, SingleClickActsByLogicalColumnWhereverTheColumnWasMoved) {
  add_project({.name = "a.als", .tag = "Mixing", .type = "Client", .bpm = "120"});
  open();
  QHeaderView* header = window->table->horizontalHeader();
  header->moveSection(header->visualIndex(W::COL_STATUS), 3);
  header->moveSection(header->visualIndex(W::COL_BPM), W::COL_MODIFIED);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

  const auto click = [&](int column) {
    const QRect rect = window->table->visualItemRect(cell("a.als", column));
    QTest::mouseClick(window->table->viewport(), Qt::LeftButton, {}, rect.center());
  };
  const QStringList statuses = get_option_labels(TRACKNOOK_CONFIG, "status");
  // BPM opens the tempo menu, Status and Context open the value menu with the current value
  // checked, and every other column except Favorite opens nothing.
  for (int column = 0; column < W::COLUMN_COUNT; ++column) {
    if (column == W::COL_FAVORITE) continue;
    SCOPED_TRACE(column);
    menus.clear();
    click(column);
    if (column == W::COL_BPM) {
      ASSERT_EQ(menus.size(), 1);
      EXPECT_EQ(menus[0].entries.first(), "×2");
    } else if (column == W::COL_STATUS || column == W::COL_CONTEXT) {
      ASSERT_EQ(menus.size(), 1);
      EXPECT_EQ(menus[0].object_name, "fieldValueMenu");
      EXPECT_TRUE(menus[0].entries.contains(column == W::COL_STATUS ? "[x] Mixing" : "[x] Client"));
      if (column == W::COL_STATUS) {
        // One more than the configured labels, for the leading "-" entry.
        EXPECT_EQ(menus[0].entries.size(), statuses.size() + 1);
      }
    } else {
      EXPECT_TRUE(menus.isEmpty());
    }
  }
  // A click on Favorite toggles the stored flag between 0 and 1 and the star, without any menu.
  click(W::COL_FAVORITE);
  EXPECT_EQ(stored("a.als", "favorite"), "1");
  EXPECT_EQ(cell("a.als", W::COL_FAVORITE)->text(), "★");
  click(W::COL_FAVORITE);
  EXPECT_EQ(stored("a.als", "favorite"), "0");
  EXPECT_TRUE(menus.isEmpty());
}

TEST_F(RowsTest, ValueMenuInChineseAppendsARemovedLabelCheckedAndWritesTheStoredLabel) {
  ui_settings().setValue("language", "zh");
  add_project({.name = "a.als", .tag = "Old Label"});
  open();
  // The pick is the translated label as the menu shows it; the catalogue must still receive the
  // English label.
  pick = "混音中";
  const QRect rect = window->table->visualItemRect(cell("a.als", W::COL_STATUS));
  window->on_item_click(cell("a.als", W::COL_STATUS));

  ASSERT_EQ(menus.size(), 1);
  QStringList expected{"-"};
  for (const QString& label : get_option_labels(TRACKNOOK_CONFIG, "status"))
    expected << translate(label, "zh");
  // "Old Label" is not among the configured options, so it is appended and checked, untranslated,
  // after them.
  expected << "[x] Old Label";
  EXPECT_EQ(menus[0].entries, expected);
  // The menu opens at the cell's bottom-left corner, one pixel below the cell, mapped to global
  // coordinates.
  EXPECT_EQ(menus[0].at,
            window->table->viewport()->mapToGlobal(QPoint(rect.left(), rect.bottom() + 1)));
  EXPECT_EQ(stored("a.als", "tag"), "Mixing");
  EXPECT_EQ(cell("a.als", W::COL_STATUS)->text(), "混音中");
}

TEST_F(RowsTest, BpmMenuCorrectsNumbersLeavesOtherTextAndOffersTheDetectedTempo) {
  struct Case {
    QString bpm;
    QString detected;
    QString pick;
    QString restore_entry;
    QString stored_after;
  };
  // Rounding halves: 120.6 × 2 = 241.2 gives "241", 125 ÷ 2 = 62.5 gives "62" and 127 ÷ 2 = 63.5
  // gives "64", so a half goes to the even number; 93 × 3/2 = 139.5 gives "140" and 140 × 2/3 =
  // 93.33 gives "93". Halving 1 leaves "1" stored, and text that is not a tempo is never changed.
  const QList<Case> cases = {
      {"120.6", "-", "×2", "(off) Restore Detected", "241"},
      {"125", "", "÷2", "(off) Restore Detected", "62"},
      {"127", "Err", "÷2", "(off) Restore Detected", "64"},
      {"1", "-", "÷2", "(off) Restore Detected", "1"},
      {"Err", "-", "×2", "(off) Restore Detected", "Err"},
      {"-", "-", "÷2", "(off) Restore Detected", "-"},
      {"1e300", "-", "×2", "(off) Restore Detected", "1e300"},
      {"93", "-", "×3/2", "(off) Restore Detected", "140"},
      {"140", "-", "×2/3", "(off) Restore Detected", "93"},
      {"60", "120", "Restore Detected (120)", "Restore Detected (120)", "120"},
      {"120", "120", "", "(off) Restore Detected (120)", "120"},
  };
  for (int i = 0; i < cases.size(); ++i)
    add_project({.name = QString("p%1.als").arg(i), .bpm = cases[i].bpm});
  for (int i = 0; i < cases.size(); ++i)
    sql("UPDATE projects SET detected_bpm = ? WHERE path = ?", cases[i].detected,
        path_of(QString("p%1.als").arg(i)));
  open();
  for (int i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const QString name = QString("p%1.als").arg(i);
    SCOPED_TRACE(name.toStdString() + " " + c.bpm.toStdString());
    menus.clear();
    pick = c.pick;
    window->on_item_click(cell(name, W::COL_BPM));
    ASSERT_EQ(menus.size(), 1);
    // The steps are offered only where the cell holds a tempo.
    bool numeric = false;
    c.bpm.toDouble(&numeric);
    const QString off = numeric && c.bpm != "1e300" ? "" : "(off) ";
    EXPECT_EQ(menus[0].entries, QStringList({off + "×2", off + "÷2", off + "×3/2", off + "×2/3",
                                             "---", "Enter BPM…", c.restore_entry}));
    EXPECT_EQ(stored(name, "bpm"), c.stored_after);
    // Detected tempo is never changed by the menu, including when it is restored into bpm.
    EXPECT_EQ(stored(name, "detected_bpm"), c.detected);
  }
}

TEST_F(RowsTest, EnterBpmStartsFromTheValueUnlessItIsAPlaceholderAndStoresTrimmedText) {
  add_project({.name = "unset.als", .bpm = "-"});
  add_project({.name = "set.als", .bpm = "101"});
  open();
  pick = "Enter BPM…";
  QStringList initial;
  QString answer;
  on_dialog = [&](QDialog& dialog) {
    auto& input = dynamic_cast<QInputDialog&>(dialog);
    EXPECT_EQ(input.windowTitle(), "Enter BPM");
    EXPECT_EQ(input.labelText(), "BPM:");
    initial << input.textValue();
    input.setTextValue(answer);
    return int(QDialog::Accepted);
  };
  // Surrounding spaces are trimmed before storing, so " 98 " is saved as "98".
  answer = " 98 ";
  window->on_item_click(cell("unset.als", W::COL_BPM));
  answer = "   ";  // empty clears the tempo
  window->on_item_click(cell("set.als", W::COL_BPM));
  // The placeholder "-" opens the dialog with an empty text, while a real tempo is shown as it is
  // stored.
  EXPECT_EQ(initial, QStringList({"", "101"}));
  EXPECT_EQ(stored("unset.als", "bpm"), "98");
  EXPECT_EQ(stored("set.als", "bpm"), "-");

  // A refused tempo opens the dialog again, keeping the text and saying why.
  QStringList labels;
  int runs = 0;
  on_dialog = [&](QDialog& dialog) {
    auto& input = dynamic_cast<QInputDialog&>(dialog);
    labels << input.labelText();
    // The first run answers with text that is not a tempo; the second must see that text again
    // with a reason in the label, and rejects.
    if (++runs == 1) {
      input.setTextValue("fast");
      return int(QDialog::Accepted);
    }
    EXPECT_EQ(input.textValue(), "fast");
    return int(QDialog::Rejected);
  };
  window->on_item_click(cell("unset.als", W::COL_BPM));
  EXPECT_EQ(labels,
            QStringList({"BPM:", "BPM:\nEnter a tempo from 20 to 400 BPM, or leave it empty."}));
  // Cancelling the second run leaves the tempo as it was.
  EXPECT_EQ(stored("unset.als", "bpm"), "98");
}

TEST_F(RowsTest, InPlaceEditStoresTrimmedTextForTheEditedProjectEvenWhenTheRowMoves) {
  add_project({.name = "a.als", .bpm = "100", .mtime = 2e9});
  add_project({.name = "b.als", .bpm = "200", .mtime = 1e9});
  open();
  window->table->sortByColumn(W::COL_BPM, Qt::AscendingOrder);
  ASSERT_EQ(column(*window, W::COL_NAME), QStringList({"a.als", "b.als"}));

  // Setting the item's text writes the trimmed value straight through to the catalogue, and the
  // sorted table moves the row; the write must reach b.als, not the project now at the edited row
  // number.
  cell("b.als", W::COL_BPM)->setText(" 050 ");
  EXPECT_EQ(column(*window, W::COL_NAME), QStringList({"b.als", "a.als"}));
  EXPECT_EQ(cell("b.als", W::COL_BPM)->text(), "050");
  EXPECT_EQ(stored("b.als", "bpm"), "050");
  EXPECT_EQ(stored("a.als", "bpm"), "100");

  cell("a.als", W::COL_KEY)->setText("  \t ");
  // Whitespace only is shown and stored as the "-" placeholder.
  EXPECT_EQ(cell("a.als", W::COL_KEY)->text(), "-");
  EXPECT_EQ(stored("a.als", "key_sig"), "-");
  cell("a.als", W::COL_BPM)->setText("slow");
  // This path stores text that is not a tempo as it is, unlike the cell editor tested next, which
  // refuses it.
  EXPECT_EQ(stored("a.als", "bpm"), "slow");
  EXPECT_EQ(stored("a.als", "detected_bpm"), "-");
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(RowsTest, TypingInTheCellEditorReachesTheCatalogueAndAFailureWarnsOnce) {
  add_project({.name = "a.als"});
  add_project({.name = "gone.als"});
  open();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  const auto type_into = [&](const QString& name, const QString& text) {
    window->table->editItem(cell(name, W::COL_KEY));
    // The open editor is the line edit found as a child of the viewport.
    auto* editor = window->table->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits the editor's text on the next turn of the event loop.
    QTest::qWait(50);
  };
  type_into("a.als", "F# minor ");  // stored as the analyser spells it
  // The editor's delegate rewrites the key in the analyser's spelling before it is stored.
  EXPECT_EQ(stored("a.als", "key_sig"), "Gb Min");
  window->refresh_table();
  EXPECT_EQ(cell("a.als", W::COL_KEY)->text(), "Gb Min");

  // A refused text keeps the editor open and the catalogue as it was.
  auto* delegate =
      qobject_cast<ValueEditDelegate*>(window->table->itemDelegateForColumn(W::COL_BPM));
  ASSERT_NE(delegate, nullptr);
  QStringList refusals;
  // refused carries the message the delegate gives for text it will not commit.
  QObject::connect(delegate, &ValueEditDelegate::refused,
                   [&](const QString& message) { refusals << message; });
  window->table->editItem(cell("a.als", W::COL_BPM));
  auto* editor = window->table->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "fast");
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::qWait(50);
  EXPECT_EQ(refusals, QStringList({"Enter a tempo from 20 to 400 BPM, or leave it empty."}));
  // After a refusal the editor stays open so the text can be corrected.
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(stored("a.als", "bpm"), "-");
  editor->setText("128.50");
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::qWait(50);
  // "128.50" is stored as "128.5", so accepted tempos are normalised.
  EXPECT_EQ(stored("a.als", "bpm"), "128.5");

  sql("DELETE FROM projects WHERE path = ?", path_of("gone.als"));
  type_into("gone.als", "E minor");
  // The project was deleted behind the window: the failed write is warned about once and the table
  // drops the row.
  EXPECT_EQ(boxes.size(), 1);
  EXPECT_EQ(column(*window, W::COL_NAME), QStringList({"a.als"}));
}

TEST_F(RowsTest, FailedInPlaceEditWarnsInTheWindowsLanguageAndShowsTheStoredValue) {
  ui_settings().setValue("language", "zh");
  add_project({.name = "a.als", .bpm = "120"});
  add_project({.name = "gone.als", .bpm = "90"});
  open();
  const QString warning =
      "错误: " + translate(
                     "The change could not be saved. The catalogue may be busy with a sync "
                     "or an analysis, or the project is no longer in it.",
                     "zh");
  {
    // A sync holds the write lock until it commits; readers still see the stored rows.
    SQLite::Database lock(db_path.toStdString(), SQLite::OPEN_READWRITE);
    // BEGIN IMMEDIATE takes the write lock at once and the uncommitted UPDATE keeps it held, so
    // the window's write fails while reads still work; leaving the block closes the connection and
    // SQLite rolls the uncommitted change back.
    lock.exec("BEGIN IMMEDIATE");
    lock.exec("UPDATE projects SET year = '2025'");
    cell("a.als", W::COL_BPM)->setText("140");
    // The cell goes back to the stored value at once, before the warning is shown.
    EXPECT_EQ(cell("a.als", W::COL_BPM)->text(), "120");
    // The box is waited for rather than expected straight away, since it may appear only after the
    // failed write returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.isEmpty(); }, 1000));
    EXPECT_EQ(boxes, QStringList({warning}));
  }
  // Once the lock is gone the old tempo is still stored: the failed change was not retried.
  EXPECT_EQ(stored("a.als", "bpm"), "120");

  boxes.clear();
  sql("DELETE FROM projects WHERE path = ?", path_of("gone.als"));
  cell("gone.als", W::COL_KEY)->setText("E minor");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.isEmpty(); }, 1000));
  EXPECT_EQ(boxes, QStringList({warning}));
  EXPECT_EQ(column(*window, W::COL_NAME), QStringList({"a.als"}));
}

TEST_F(RowsTest, RightClickMenuEntriesFollowSelectionColumnWorkerAndEdition) {
  add_project({.name = "a.als"});
  add_project({.name = "b.als"});
  const QString reveal = reveal_label();
  const QStringList with_analysis = {"Set Status >",
                                     "Set Context >",
                                     "Add to Favorites",
                                     "Remove from Favorites",
                                     "Show Notes",
                                     "---",
                                     reveal,
                                     "---",
                                     "Analyze Audio (Force)",
                                     "Restore Before Last Analysis",
                                     "Clear Analysis Result",
                                     "Open Project"};
  open();

  select({"a.als"});
  right_click("a.als", W::COL_NAME);
  ASSERT_EQ(menus.size(), 1);
  EXPECT_EQ(menus[0].entries, with_analysis);
  QStringList statuses{"-"};
  statuses += get_option_labels(TRACKNOOK_CONFIG, "status");
  EXPECT_EQ(menus[0].submenu_entries, statuses);

  select({"a.als", "b.als"});
  right_click("b.als", W::COL_FOLDER);
  QStringList expected = with_analysis;
  // With two rows selected Show Notes is gone, and a right-click on the Folder column adds Go to
  // Parent Folder after the reveal entry.
  expected.removeAll("Show Notes");
  expected.insert(expected.indexOf(reveal) + 1, "Go to Parent Folder");
  EXPECT_EQ(menus[1].entries, expected);

  // A running analysis thread disables the forced analysis entry.
  window->analyze_worker.reset(new QThread);
  window->analyze_worker->start();
  select({"a.als"});
  right_click("a.als", W::COL_KEY);
  EXPECT_TRUE(menus[2].entries.contains("(off) Analyze Audio (Force)"));
  // Stopped and waited for so the thread has finished before the window and its thread object are
  // destroyed.
  window->analyze_worker->quit();
  window->analyze_worker->wait();

  const QRect last = window->table->visualItemRect(cell("b.als", W::COL_NAME));
  // Forty pixels below the last row there is no row, so no menu is shown and the count stays at 3.
  window->show_context_menu(QPoint(last.center().x(), last.bottom() + 40));
  EXPECT_EQ(menus.size(), 3);

  const AppConfig& standard = TRACKNOOK_CONFIG;
  // A copy of the standard configuration with audio analysis turned off: the menu then ends with
  // only Open Project after its last separator.
  const AppConfig lite{
      .app_name = standard.app_name,
      .app_id = standard.app_id,
      .settings_key = standard.settings_key,
      .ui_settings_key = standard.ui_settings_key,
      .data_folder_name = standard.data_folder_name,
      .db_filename = standard.db_filename,
      .legacy_database_sources = {},
      .edition_badge = {},
      .enable_audio_analysis = false,
  };
  open(lite);
  select({"a.als"});
  right_click("a.als", W::COL_NAME);
  ASSERT_EQ(menus.size(), 4);
  EXPECT_EQ(menus[3].entries.mid(menus[3].entries.lastIndexOf("---")),
            QStringList({"---", "Open Project"}));
}

TEST_F(RowsTest, BatchEntriesActOnTheSelectionAndSingleEntriesOnTheRowUnderThePointer) {
  add_project({.name = "a.als", .mtime = 3e9});
  add_project({.name = "b.als", .mtime = 2e9});
  add_project({.name = "c.als", .mtime = 1e9});
  open();

  // Always selects a.als and c.als and right-clicks one of them, so a batch entry must change both
  // and leave b.als alone.
  const auto use = [&](const QString& entry, const QString& clicked, int column) {
    select({"a.als", "c.als"});
    pick = entry;
    right_click(clicked, column);
  };
  use("Set Status/Mixing", "c.als", W::COL_NAME);
  use("Set Context/Client", "c.als", W::COL_NAME);
  use("Add to Favorites", "a.als", W::COL_NAME);
  const auto fields = [&](const QString& name) {
    return QStringList(
        {stored(name, "tag"), stored(name, "project_type"), stored(name, "favorite")});
  };
  EXPECT_EQ(fields("a.als"), QStringList({"Mixing", "Client", "1"}));
  EXPECT_EQ(fields("b.als"), QStringList({"-", "-", "0"}));
  EXPECT_EQ(fields("c.als"), QStringList({"Mixing", "Client", "1"}));
  use("Remove from Favorites", "a.als", W::COL_NAME);
  // Removing from favourites through a.als clears c.als too, and a batch action leaves the
  // selection empty.
  EXPECT_EQ(stored("c.als", "favorite"), "0");
  EXPECT_TRUE(window->table->selectedItems().isEmpty());

  // The projects of this catalogue are not on disk: each desktop action says so, none launches.
  boxes.clear();
  use("Open Project", "c.als", W::COL_NAME);
  use(reveal_label(), "c.als", W::COL_NAME);
  use("Go to Parent Folder", "c.als", W::COL_FOLDER);
  EXPECT_TRUE(launches.commands.isEmpty());
  const QString offline = "Could Not Open: " + path_of("c.als") +
                          " is not available. Its drive may be disconnected, or it was moved or "
                          "deleted; Sync updates the list.";
  // Open Project and the reveal entry name the project's own path, while Go to Parent Folder names
  // its folder, /music.
  EXPECT_EQ(boxes, QStringList({offline, offline,
                                "Could Not Open: /music is not available. Its drive may be "
                                "disconnected, or it was moved or deleted; Sync updates the "
                                "list."}));
}

TEST_F(RowsTest, ActionsUseThePathsTakenBeforeATableRebuildUnderTheOpenMenu) {
  struct Case {
    const char* name;
    std::function<void(RowsTest&)> open_menu;
    const char* pick;
    std::string field;
    QString a_after;
    QString b_after;
  };
  const QList<Case> cases = {
      {"right-click menu",
       [](RowsTest& t) {
         t.select({"a.als", "b.als"});
         t.right_click("a.als", W::COL_NAME);
       },
       "Add to Favorites", "favorite", "1", "1"},
      {"value menu", [](RowsTest& t) { t.window->on_item_click(t.cell("b.als", W::COL_STATUS)); },
       "Mixing", "tag", "-", "Mixing"},
      {"bpm menu", [](RowsTest& t) { t.window->on_item_click(t.cell("a.als", W::COL_BPM)); }, "×2",
       "bpm", "200", "100"},
  };
  add_project({.name = "a.als", .bpm = "100"});
  add_project({.name = "b.als", .bpm = "100"});
  open();
  // A sync ending while the menu is open rebuilds every row and frees the cells.
  while_menu_open = [&] { window->refresh_table(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pick = c.pick;
    c.open_menu(*this);
    EXPECT_EQ(stored("a.als", c.field), c.a_after);
    EXPECT_EQ(stored("b.als", c.field), c.b_after);
  }
}

TEST_F(RowsTest, RestoreStepsBackOneAnalysisPerUseAndSaysWhenNothingIsLeft) {
  add_project({.name = "p.als", .bpm = "128"});
  add_project({.name = "other.als", .bpm = "77"});
  sql("UPDATE projects SET key_sig = 'A minor', analyzed_audio = '/m/p3.wav', "
      "detected_bpm = '128' WHERE path = ?",
      path_of("p.als"));
  add_history("p.als", "90", "C major", "/m/p1.wav");
  add_history("p.als", "", "D major", "");
  open();

  const auto restore = [&] {
    select({"p.als"});
    pick = "Restore Before Last Analysis";
    right_click("p.als", W::COL_NAME);
    return QStringList({stored("p.als", "bpm"), stored("p.als", "key_sig"),
                        stored("p.als", "analyzed_audio"), stored("p.als", "detected_bpm")});
  };
  // The newest history entry is restored first: its empty tempo becomes "-" and its empty audio
  // stays empty, while detected_bpm keeps "128" throughout.
  EXPECT_EQ(restore(), QStringList({"-", "D major", "", "128"}));
  EXPECT_EQ(restore(), QStringList({"90", "C major", "/m/p1.wav", "128"}));
  EXPECT_TRUE(boxes.isEmpty());
  // With the history used up a restore changes nothing and explains why in a box.
  EXPECT_EQ(restore(), QStringList({"90", "C major", "/m/p1.wav", "128"}));
  EXPECT_EQ(boxes, QStringList({"Restore Before Last Analysis: No analysis history was found. Use "
                                "Clear Analysis Result for results created before V0.5.0."}));
  EXPECT_EQ(stored("other.als", "bpm"), "77");
}

TEST_F(RowsTest, ClearAsksWithNoAsDefaultAndRemovesAllHistorySoRestoreFindsNone) {
  add_project({.name = "p.als", .bpm = "128"});
  sql("UPDATE projects SET key_sig = 'A minor', analyzed_audio = '/m/p.wav', detected_bpm = '128' "
      "WHERE path = ?",
      path_of("p.als"));
  add_history("p.als", "90", "C major", "/m/p1.wav");
  add_history("p.als", "95", "D major", "/m/p2.wav");
  open();
  const QStringList paths{path_of("p.als")};
  const auto values = [&] {
    return QStringList({stored("p.als", "bpm"), stored("p.als", "key_sig"),
                        stored("p.als", "analyzed_audio"), stored("p.als", "detected_bpm")});
  };

  QMessageBox::StandardButton answer = QMessageBox::No;
  answer_box = [&](QMessageBox& box) {
    // Only question boxes are answered; any other box is left as it comes.
    if (box.icon() != QMessageBox::Question) return;
    EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
    box.button(answer)->click();
  };
  window->clear_analysis_results(paths);
  // Answering No leaves every value and the history untouched; only the question box was shown.
  EXPECT_EQ(values(), QStringList({"128", "A minor", "/m/p.wav", "128"}));
  EXPECT_EQ(boxes, QStringList({"Clear Analysis Result: Clear selected analysis results?\n\nThis "
                                "resets BPM and Key to '-' and removes the detected audio "
                                "reference."}));

  answer = QMessageBox::Yes;
  window->clear_analysis_results(paths);
  // Yes resets tempo, key and detected tempo to "-" and empties the audio reference; the history
  // is gone too, so the restore below finds none.
  EXPECT_EQ(values(), QStringList({"-", "-", "", "-"}));
  boxes.clear();
  window->restore_before_last_analysis(paths);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].startsWith("Restore Before Last Analysis: No analysis history"));
}

TEST_F(RowsTest, NotesAreReadAndSavedAndAFailedSaveKeepsTheEditorOpenWithTheText) {
  add_project({.name = "p.als"});
  sql("UPDATE projects SET notes = 'old words' WHERE path = ?", path_of("p.als"));
  open();
  QStringList shown;
  bool editing_after_failure = false;
  on_dialog = [&](QDialog& dialog) {
    auto& notes = dynamic_cast<NotesDialog&>(dialog);
    shown << notes.notes_edit->toPlainText();
    // The table is rebuilt while the dialog is open; the save must still reach the project by its
    // path.
    window->refresh_table();  // a sync ending while the dialog is open
    notes.edit_button->click();
    // The saved notes are trimmed, so only "new words" is stored.
    notes.notes_edit->setPlainText("  new words \n");
    notes.save_button->click();
    EXPECT_EQ(stored("p.als", "notes"), "new words");

    sql("DELETE FROM projects WHERE path = ?", path_of("p.als"));
    notes.edit_button->click();
    notes.notes_edit->setPlainText("lost?");
    notes.save_button->click();
    // After a failed save the dialog must still be editing with the typed text, so nothing is
    // lost.
    editing_after_failure = notes.is_editing() && notes.notes_edit->toPlainText() == "lost?";
    return int(QDialog::Rejected);
  };
  select({"p.als"});
  pick = "Show Notes";
  right_click("p.als", W::COL_NAME);
  EXPECT_EQ(shown, QStringList({"old words"}));
  EXPECT_TRUE(editing_after_failure);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].startsWith("Error: The change could not be saved."));
}

TEST_F(RowsTest, DoubleClickOpensAnExistingProjectFromTextColumnsOnly) {
  const QString existing = home.file("music/song.als");
  write_file(existing);
  add_project({.name = "song.als", .path = existing});
  add_project({.name = "missing.als"});
  open();
  const auto item = [&](const QString& path, int column) {
    for (int row = 0; row < window->table->rowCount(); ++row)
      if (window->table->item(row, column)->data(Qt::UserRole).toString() == path)
        return window->table->item(row, column);
    return static_cast<QTableWidgetItem*>(nullptr);
  };
  for (int column = 0; column < W::COLUMN_COUNT; ++column) {
    // Each column is double-clicked for both rows; the text columns try to open the project and
    // the others do nothing.
    window->on_double_click(item(existing, column));
    window->on_double_click(item(path_of("missing.als"), column));
  }
  const DesktopCommand open_song = open_command(CURRENT_DESKTOP, existing);
  // Five text columns give five launches of the existing project and, below, five boxes for the
  // missing one.
  EXPECT_EQ(launches.commands, QList<DesktopCommand>(5, open_song));
  EXPECT_TRUE(menus.isEmpty());
  // The missing project is explained once per double click on a text column.
  EXPECT_EQ(boxes.size(), 5);
  EXPECT_TRUE(boxes.value(0).startsWith("Could Not Open: " + path_of("missing.als")));

  // A desktop with no program for the file says so.
  launches.commands.clear();
  boxes.clear();
  const DesktopLauncher recording =
      set_desktop_launcher([](const DesktopCommand&) { return false; });
  window->on_double_click(item(existing, W::COL_NAME));
  set_desktop_launcher(recording);
  EXPECT_EQ(boxes, QStringList({"Could Not Open: No program on this computer opens song.als."}));
}

}  // namespace
}  // namespace tracknook::test
