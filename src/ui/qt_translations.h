// Qt's own texts (the OK, Cancel, Yes and No buttons, the file and folder choosers) in the
// window's language, from Qt's translation files.
#pragma once

#include <QString>
#include <QStringList>

namespace tracknook {

// Where qtbase_<locale>.qm is looked for, first match wins: translations/ beside the program's
// resources (the macOS and Windows layouts), then Qt's own translations folder (Debian's
// qt6-translations-l10n, and a development build's Qt).
QStringList qt_translation_dirs();

// Installs Qt's translation for "zh" (Simplified Chinese), or removes it for any other language.
// False when the language needs a file that was not found (Qt's texts then stay in English).
bool use_qt_translations(const QString& language);

}  // namespace tracknook
