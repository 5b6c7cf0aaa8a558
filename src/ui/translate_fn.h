// The translating callable the window hands to its widgets and dialogs.
#pragma once

#include <functional>

#include <QString>
#include <QVariantMap>

namespace tracknook {

// Translates an English text into the window's current language and fills its named
// placeholders ({total}, ...) from values. Called as translate_text("About", {}).
using TranslateFn = std::function<QString(const QString& text, const QVariantMap& values)>;

}  // namespace tracknook
