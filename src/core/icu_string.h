// Conversions between Qt's and ICU's UTF-16 strings, for the code that needs ICU's text services.
#pragma once

#include <unicode/unistr.h>

#include <QString>

namespace tracknook {

inline icu::UnicodeString to_icu(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), text.size());
}

inline QString from_icu(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace tracknook
