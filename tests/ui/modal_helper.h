// Acting on the modal windows that code under test opens with exec() (message boxes, input and
// file dialogs): a timer looks for the next one of the wanted type and acts on it from inside its
// event loop, so the code runs exactly as it does for a user.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <memory>

namespace tracknook::test {

// Watches for the next modal window while it lives; acted() tells whether it found one.
class ModalAction {
 public:
  template <class T>
  ModalAction(std::function<void(T*)> act) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this, act] {
      T* window = qobject_cast<T*>(QApplication::activeModalWidget());
      if (!window || !window->isVisible()) return;
      timer_.stop();
      acted_ = true;
      act(window);
    });
    timer_.start();
  }
  ModalAction(const ModalAction&) = delete;
  ModalAction& operator=(const ModalAction&) = delete;

  bool acted() const { return acted_; }

 private:
  QTimer timer_;
  bool acted_ = false;
};

// Calls act on the next visible modal window of type T, once, while the returned object lives.
template <class T>
[[nodiscard]] std::unique_ptr<ModalAction> act_on_next_modal(std::function<void(T*)> act) {
  return std::make_unique<ModalAction>(std::move(act));
}

// What a message box showed.
struct SeenMessage {
  QString title;
  QString text;
  Qt::TextFormat format = Qt::AutoText;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

inline void record_and_answer(QMessageBox* box, SeenMessage& seen,
                              QMessageBox::StandardButton button) {
  seen.title = box->windowTitle();
  seen.text = box->text();
  seen.format = box->textFormat();
  seen.icon = box->icon();
  if (QAbstractButton* answer = box->button(button))
    answer->click();
  else
    box->done(button);
}

// Answers the next message box with button, recording what it showed into seen.
[[nodiscard]] inline std::unique_ptr<ModalAction> answer_next_message(
    SeenMessage& seen, QMessageBox::StandardButton button = QMessageBox::Ok) {
  return act_on_next_modal<QMessageBox>(
      [&seen, button](QMessageBox* box) { record_and_answer(box, seen, button); });
}

// Answers two message boxes in turn (a question and the box that follows it).
[[nodiscard]] inline std::unique_ptr<ModalAction> answer_next_two_messages(
    SeenMessage& first, QMessageBox::StandardButton first_button, SeenMessage& second,
    std::unique_ptr<ModalAction>& second_action) {
  return act_on_next_modal<QMessageBox>(
      [&first, first_button, &second, &second_action](QMessageBox* box) {
        // Armed before the first box is answered, so it sees only the box that follows.
        second_action = answer_next_message(second);
        record_and_answer(box, first, first_button);
      });
}

}  // namespace tracknook::test
