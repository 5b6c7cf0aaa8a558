// Answers the message boxes a window opens while a test runs, and remembers what they said.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <functional>

namespace tracknook::test {

struct SeenMessageBox {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title;
  QString text;
  QString informative_text;
  QStringList buttons;
  bool plain_text = false;  // the text label never reads its text as HTML
};

class MessageBoxWatcher {
 public:
  // `answer` picks the button to press by its text; any other answer closes the box as its
  // title bar or Escape would.

  explicit MessageBoxWatcher(std::function<QString(const SeenMessageBox&)> answer = {})
      : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start(5);
  }

  QList<SeenMessageBox> seen;

 private:
  void poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A box gets a mark once answered; the next box may be built at the same address.
    if (!box || !box->isVisible() || box->property("answered").toBool()) return;
    box->setProperty("answered", true);
    SeenMessageBox record;
    record.icon = box->icon();
    record.title = box->windowTitle();
    record.text = box->text();
    record.informative_text = box->informativeText();
    for (QAbstractButton* button : box->buttons())
      record.buttons << button->text();
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
      record.plain_text = label->textFormat() == Qt::PlainText;
    seen << record;
    const QString choice = answer_ ? answer_(record) : QString();
    for (QAbstractButton* button : box->buttons()) {
      if (button->text() == choice) {
        button->click();
        return;
      }
    }
    box->close();
  }

  std::function<QString(const SeenMessageBox&)> answer_;
  QTimer timer_;
};

}  // namespace tracknook::test
