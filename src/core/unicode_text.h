// Unicode text services through ICU, where Qt's own functions fall short (Qt folds case simply).
#pragma once

#include <QString>

namespace tracknook {

// Full Unicode case folding: "Straße" and "STRASSE" fold to the same text.
QString fold_case(const QString& text);

// NFKC normalisation.
QString nfkc(const QString& text);

// Trims Unicode white space (any character with the White_Space property) at both ends.
QString trim_unicode_space(const QString& text);

}  // namespace tracknook
