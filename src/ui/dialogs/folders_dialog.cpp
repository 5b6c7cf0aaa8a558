/*
 * Lists the catalogue's scan roots in a single-selection list and changes them through the
 * catalogue functions, re-reading the whole list from the database after each successful change
 * instead of patching the widget. Every catalogue call opens the path given by
 * get_db_path(config), so the list widget is the only copy of the roots the dialog holds. Failures
 * to list, add or remove go to standard error only and leave the list as it was. confirm_removal
 * is set in the constructor to a Yes/No box, but it can be replaced or cleared; when it is empty,
 * removal goes ahead without asking.
 */
#include "ui/dialogs/folders_dialog.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <exception>

#include "core/database/catalogue.h"
#include "core/database/scan_paths.h"

namespace tracknook {

namespace {

const char* const FOLDERS_DIALOG_STYLE =
    "QDialog { background-color: #1e1e1e; }\n"
    "QListWidget { background-color: #2c2c2e; color: white; border: 1px solid #3a3a3c; "
    "border-radius: 6px; padding: 5px; font-size: 13px; }\n"
    "QPushButton { background-color: #3a3a3c; color: white; border: 1px solid #48484a; "
    "border-radius: 6px; padding: 7px 14px; }\n"
    "QPushButton:pressed { background-color: #48484a; }";

// A failed add or remove is rolled back and the list stays as it was; the dialog shows nothing.
void report_failure(const char* action, const std::exception& error) {
  // The verb fills the sentence: action "add" gives "Could not add the folder: " followed by the
  // exception text.
  std::fprintf(stderr, "Could not %s the folder: %s\n", action, error.what());
}

}  // namespace

FoldersDialog::FoldersDialog(const AppConfig& app_config, TranslateFn translate, QWidget* parent)
    : QDialog(parent), config(app_config), translate_text(std::move(translate)) {
  setWindowTitle(translate_text(QStringLiteral("Manage Target Folders"), {}));
  resize(500, 300);
  setStyleSheet(QString::fromLatin1(FOLDERS_DIALOG_STYLE));

  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(translate_text(
      QStringLiteral("TrackNook lists the DAW projects found in these folders and their "
                     "subfolders. Sync looks through them again."),
      {}));
  intro->setWordWrap(true);
  intro->setObjectName(QStringLiteral("foldersIntro"));
  layout->addWidget(intro);
  list_widget = new QListWidget;
  // Single selection, so remove_folder only ever acts on one root.
  list_widget->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(list_widget, 1);

  auto* buttons = new QHBoxLayout;
  auto* add_button = new QPushButton(translate_text(QStringLiteral("+ Add Folder"), {}));
  auto* remove_button = new QPushButton(translate_text(QStringLiteral("- Remove Selected"), {}));
  buttons->addWidget(add_button);
  buttons->addWidget(remove_button);
  buttons->addStretch();
  done_button = new QPushButton(translate_text(QStringLiteral("Done"), {}));
  done_button->setObjectName(QStringLiteral("primaryButton"));
  // Done is the default button, so Enter closes the dialog.
  done_button->setDefault(true);
  buttons->addWidget(done_button);
  layout->addLayout(buttons);
  connect(done_button, &QPushButton::clicked, this, &QDialog::accept);

  // Kept in a member rather than called inline, so remove_folder can run with another answer
  // supplied in its place.
  confirm_removal = [this](const QString& root) {
    QMessageBox box(QMessageBox::Question, translate_text(QStringLiteral("Remove Folder"), {}),
                    translate_text(QStringLiteral("Remove {path} from the list?"),
                                   {{QStringLiteral("path"), root}}),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setInformativeText(translate_text(
        QStringLiteral("Its projects leave the table. If you add the folder again, they come back "
                       "with their status, notes and tempo."),
        {}));
    // No is the default, so a stray Enter keeps the folder.
    box.setDefaultButton(QMessageBox::No);
    // The question carries a path, which must not be read as rich text.
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
  };

  connect(add_button, &QPushButton::clicked, this, &FoldersDialog::add_folder);
  connect(remove_button, &QPushButton::clicked, this, &FoldersDialog::remove_folder);
  // Runs last, once list_widget exists.
  load_folders();
}

void FoldersDialog::load_folders() {
  QStringList roots;
  try {
    // Read into a local first, so a failure returns before the widget is cleared and its current
    // items stay.
    roots = catalogue::scan_roots(get_db_path(config));
  } catch (const std::exception& error) {
    report_failure("list", error);
    return;
  }
  list_widget->clear();
  list_widget->addItems(roots);
}

void FoldersDialog::add_folder() {
  const QString path = QFileDialog::getExistingDirectory(
      this, translate_text(QStringLiteral("Select Folder to Monitor"), {}));
  // An empty path means the chooser was cancelled.
  if (path.isEmpty()) return;
  add_folder_path(path);
}

void FoldersDialog::add_folder_path(const QString& path) {
  try {
    catalogue::add_scan_root(get_db_path(config), path);
  } catch (const std::exception& error) {
    report_failure("add", error);
    return;
  }
  // Reloads from the catalogue, so the list shows the stored roots rather than the path as passed
  // in.
  load_folders();
}

void FoldersDialog::remove_folder() {
  const QList<QListWidgetItem*> selected = list_widget->selectedItems();
  if (selected.isEmpty()) return;
  // The item text is the root exactly as scan_roots returned it, and it is passed back unchanged
  // for removal.
  const QString root = selected.first()->text();
  // An empty confirm_removal skips the question.
  if (confirm_removal && !confirm_removal(root)) return;
  try {
    catalogue::remove_scan_root(get_db_path(config), root);
  } catch (const std::exception& error) {
    report_failure("remove", error);
    return;
  }
  load_folders();
}

}  // namespace tracknook
