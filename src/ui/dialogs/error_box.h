// The error box of a failed action: what failed and why, both in the user's language. The raw
// error text goes to standard error, never into the box.
#pragma once

#include <QString>
#include <exception>

#include "ui/translate_fn.h"

class QWidget;

namespace tracknook {

// The box's text: the translated action sentence, a blank line, the translated reason.
QString error_box_text(const TranslateFn& translate_text, const QString& what_failed,
                       const QString& raw_error);

void show_error_box(QWidget* parent, const TranslateFn& translate_text, const QString& what_failed,
                    const std::exception& error);

}  // namespace tracknook
