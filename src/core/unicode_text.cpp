/*
 * Wraps ICU for full case folding, NFKC normalisation and Unicode white-space trimming, converting
 * through to_icu and from_icu. Normalisation hands back its input unchanged when ICU reports a
 * failure.
 */
#include "core/unicode_text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <QList>

#include "core/icu_string.h"

namespace tracknook {
namespace {

bool is_white_space(char32_t c) {
  return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

}  // namespace

QString fold_case(const QString& text) {
  icu::UnicodeString s = to_icu(text);
  s.foldCase(U_FOLD_CASE_DEFAULT);
  return from_icu(s);
}

QString nfkc(const QString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) return text;
  icu::UnicodeString out = normalizer->normalize(to_icu(text), status);
  return U_FAILURE(status) ? text : from_icu(out);
}

QString trim_unicode_space(const QString& text) {
  // Works on code points rather than UTF-16 units, so each White_Space test sees a whole character
  // and never half of a surrogate pair.
  const QList<uint> code_points = text.toUcs4();
  qsizetype begin = 0;
  qsizetype end = code_points.size();
  while (begin < end && is_white_space(code_points[begin]))
    ++begin;
  while (end > begin && is_white_space(code_points[end - 1]))
    --end;
  // Nothing was trimmed: the original string is returned without rebuilding it from code points.
  if (begin == 0 && end == code_points.size()) return text;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(code_points.constData()) + begin,
                           end - begin);
}

}  // namespace tracknook
