// Message boxes whose text is always shown as plain text: texts that carry a path, a label or an
// error's description must never be read as rich text.
#pragma once

#include <QMessageBox>
#include <QString>

namespace tracknook {

// Makes a box show its text and informative text as plain text, whatever they hold.
void use_plain_text(QMessageBox& box);

// Shows a modal message box and returns the button pressed.
QMessageBox::StandardButton show_message_box(
    QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton default_button = QMessageBox::NoButton);

}  // namespace tracknook
