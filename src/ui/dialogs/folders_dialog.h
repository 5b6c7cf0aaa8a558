// The Manage Target Folders dialog: lists the scan roots, adds one chosen in the folder chooser,
// and removes one together with the catalogue rows of the projects under it. It writes the
// catalogue directly and never scans; the window synchronises once the dialog has closed.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "core/config.h"
#include "ui/translate_fn.h"

class QListWidget;
class QPushButton;

namespace tracknook {

class FoldersDialog : public QDialog {
  Q_OBJECT

 public:
  FoldersDialog(const AppConfig& config, TranslateFn translate_text, QWidget* parent = nullptr);

  void load_folders();
  // Asks for a folder and adds it; a cancelled chooser changes nothing.
  void add_folder();
  // Adds path, exactly as given, as a scan root; a root already listed is left as it is.
  void add_folder_path(const QString& path);
  // Removes the selected root and every project row under it, in one transaction, once the user
  // has confirmed it.
  void remove_folder();
  // Asks whether root may be removed; a box with Yes and No (default No). Tests answer it.
  std::function<bool(const QString& root)> confirm_removal;

  const AppConfig& config;
  const TranslateFn translate_text;
  QListWidget* list_widget = nullptr;
  QPushButton* done_button = nullptr;
};

}  // namespace tracknook
