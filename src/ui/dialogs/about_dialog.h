// The About dialog: the product, which project formats are tested and which are in beta, and
// links to the maker's page and to Tonelark's.
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

#include "ui/translate_fn.h"

class QLabel;
class QPushButton;

namespace tracknook {

class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(TranslateFn translate_text, QWidget* parent = nullptr);

  void open_quillory();
  void open_tonelark();

  // Opens a web page in the default browser; false when that failed. Tests replace it.
  std::function<bool(const QUrl&)> open_url;

  const TranslateFn translate_text;
  QLabel* title_label = nullptr;
  QLabel* formats_label = nullptr;
  QPushButton* quillory_button = nullptr;
  QPushButton* tonelark_button = nullptr;
  QPushButton* close_button = nullptr;

 private:
  void _open(const QString& url, const char* failure_text);
};

}  // namespace tracknook
