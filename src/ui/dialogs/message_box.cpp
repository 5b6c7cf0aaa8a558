#include "ui/dialogs/message_box.h"

#include <QLabel>

namespace tracknook {

void use_plain_text(QMessageBox& box) {
  box.setTextFormat(Qt::PlainText);
  // The informative text has a label of its own, which the box's text format does not reach.
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
    label->setTextFormat(Qt::PlainText);
}

QMessageBox::StandardButton show_message_box(QWidget* parent, QMessageBox::Icon icon,
                                             const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton default_button) {
  QMessageBox box(icon, title, text, buttons, parent);
  use_plain_text(box);
  if (default_button != QMessageBox::NoButton) box.setDefaultButton(default_button);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace tracknook
