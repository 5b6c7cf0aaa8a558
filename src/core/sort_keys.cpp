/*
 * Turns a table cell's text into a SortKey and orders two keys. Text-kind keys hold the raw UTF-8
 * bytes; number-kind keys hold a parsed double, or else an ICU collation key of the text;
 * placeholders get a nonzero tail and no value. Collation keys come from a per-thread cached ICU
 * collator that is rebuilt whenever the locale set by set_collation_locale differs from the one it
 * was built for.
 */
#include "core/sort_keys.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <QLocale>
#include <cmath>
#include <memory>

#include "core/icu_string.h"

namespace tracknook {
namespace {

// One locale for the whole process; each thread's collator cache compares itself against it to
// notice a change.
QString& current_locale() {
  static QString locale = QLocale::system().name();
  return locale;
}

// One collator per locale: building one costs far more than a thousand comparisons.
struct CollatorCache {
  QString locale;
  std::unique_ptr<icu::Collator> collator;
};

icu::Collator* collator() {
  thread_local CollatorCache cache;
  // The cache is reused only while its recorded locale still equals the current one, so
  // set_collation_locale takes effect on the next key any thread makes.
  if (cache.collator && cache.locale == current_locale()) return cache.collator.get();
  UErrorCode status = U_ZERO_ERROR;
  const QByteArray name = current_locale().toUtf8();
  std::unique_ptr<icu::Collator> made(
      icu::Collator::createInstance(icu::Locale(name.constData()), status));
  // An unknown or failing locale falls back to the root collation; if that fails as well, null is
  // returned and collation_key uses plain UTF-8 bytes.
  if (U_FAILURE(status) || !made) {
    status = U_ZERO_ERROR;
    made.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.reset();
  }
  if (made) {
    // Primary strength ignores case and accents; numeric ordering reads digit runs as numbers.
    made->setStrength(icu::Collator::PRIMARY);
    made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
  }
  cache.locale = current_locale();
  cache.collator = std::move(made);
  return cache.collator.get();
}

QByteArray collation_key(const QString& text) {
  icu::Collator* c = collator();
  if (!c) return text.toUtf8();
  const icu::UnicodeString source = to_icu(text);
  // Starts with 64 bytes; getSortKey returns the full length it needs, so a longer key is written
  // a second time into a buffer of exactly that size.
  QByteArray key(64, Qt::Uninitialized);
  int32_t size = c->getSortKey(source, reinterpret_cast<uint8_t*>(key.data()), key.size());
  if (size > key.size()) {
    key.resize(size);
    size = c->getSortKey(source, reinterpret_cast<uint8_t*>(key.data()), key.size());
  }
  key.resize(size > 0 ? size - 1 : 0);  // the key ends in a zero byte
  return key;
}

int placeholder_tail(const QString& trimmed) {
  if (trimmed.isEmpty() || trimmed == u"-") return 3;
  if (trimmed == u"Err") return 2;
  return 0;
}

}  // namespace

void set_collation_locale(const QString& locale) {
  current_locale() = locale;
}

QString collation_locale() {
  return current_locale();
}

SortKey make_sort_key(SortKind kind, const QString& text) {
  SortKey key;
  if (kind == SortKind::text) {
    key.collation = text.toUtf8();  // UTF-8 order equals code point order
    return key;
  }
  const QString trimmed = text.trimmed();
  key.tail = placeholder_tail(trimmed);
  if (key.tail != 0) return key;
  if (kind == SortKind::number) {
    bool ok = false;
    QString number = trimmed;
    // A decimal comma is read as a point: "122,5" gives 122.5.
    number.replace(u',', u'.');
    const double value = number.toDouble(&ok);
    if (ok && std::isfinite(value)) {
      key.number = value;
      return key;
    }
    // A number cell that does not parse, or parses to infinity or NaN, sorts after every number
    // but before "Err" and "-", ordered by its collated text.
    key.tail = 1;
  }
  key.collation = collation_key(trimmed);
  return key;
}

bool sort_key_less(const SortKey& a, const SortKey& b, Qt::SortOrder order) {
  // The table swaps the arguments for a descending sort, so the tail comparison is reversed here
  // to cancel that and keep tail 3 last in both directions.
  if (a.tail != b.tail) return order == Qt::AscendingOrder ? a.tail < b.tail : a.tail > b.tail;
  // Parsed numbers carry an empty collation, so two of them compare by value; everything else
  // falls through to a bytewise comparison.
  if (a.tail == 0 && a.collation.isEmpty() && b.collation.isEmpty() && a.number != b.number)
    return a.number < b.number;
  return a.collation < b.collation;
}

}  // namespace tracknook
