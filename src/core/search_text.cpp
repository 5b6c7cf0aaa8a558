#include "core/search_text.h"

#include <unicode/normalizer2.h>

#include "core/icu_string.h"

namespace tracknook {
namespace {

bool is_ascii(const QString& text) {
  for (QChar c : text)
    if (c.unicode() >= 0x80) return false;
  return true;
}

}  // namespace

QString fold_for_search(const QString& text) {
  if (is_ascii(text)) return text.toLower();  // the common case, without ICU's cost
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* folding = icu::Normalizer2::getNFKCCasefoldInstance(status);
  if (U_FAILURE(status)) return text.toLower();
  const icu::UnicodeString out = folding->normalize(to_icu(text), status);
  return U_FAILURE(status) ? text.toLower() : from_icu(out);
}

SearchTerm::SearchTerm(const QString& typed)
    : folded_(fold_for_search(typed)), ascii_(is_ascii(folded_)) {}

bool SearchTerm::matches(const QString& text) const {
  if (folded_.isEmpty()) return true;
  // A term of ASCII letters can only occur in a text's ASCII-folded part when the text is ASCII.
  if (ascii_ && is_ascii(text)) return text.contains(folded_, Qt::CaseInsensitive);
  return fold_for_search(text).contains(folded_);
}

bool SearchTerm::matches(const QStringList& texts) const {
  if (folded_.isEmpty()) return true;
  for (const QString& text : texts)
    if (matches(text)) return true;
  return false;
}

}  // namespace tracknook
