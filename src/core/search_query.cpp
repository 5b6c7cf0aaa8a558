/*
 * Turns a typed search into named operator terms plus leftover free text, and tests a project's
 * facts against those terms. parse_search_query walks the text word by word. A word that starts
 * with ASCII letters and a colon goes to add_operator, which records the value or rejects it so
 * the word stays free text. SearchMatcher then requires every recorded term to hold.
 */
#include "core/search_query.h"

#include <QRegularExpression>
#include <cmath>

#include "core/search_text.h"
#include "core/value_input.h"

namespace tracknook {
namespace {

// Chinese input methods type the full-width colon and curly quotes.
bool is_colon(QChar c) {
  return c == u':' || c == QChar(0xFF1A);
}
bool is_open_quote(QChar c) {
  return c == u'"' || c == QChar(0x201C);
}
bool is_close_quote(QChar c) {
  return c == u'"' || c == QChar(0x201D);
}

std::optional<double> number(QString text) {
  // A decimal comma is read as a point, so "120,5" gives 120.5. Zero, negatives, infinities and
  // unreadable text give nothing.
  text.replace(u',', u'.');
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

std::optional<BpmRange> parse_bpm(const QString& value) {
  // "124" or "120-128" (an en dash or "~" too); a tempo rounds to the whole BPM it is shown as.
  static const QRegularExpression range(
      QStringLiteral("^([0-9.,]+)\\s*[-\\x{2013}~]\\s*([0-9.,]+)$"));
  if (const QRegularExpressionMatch match = range.match(value); match.hasMatch()) {
    const std::optional<double> a = number(match.captured(1));
    const std::optional<double> b = number(match.captured(2));
    if (!a || !b) return std::nullopt;
    // Either order is accepted: "128-120" gives the range 120 to 128.
    return BpmRange{std::min(*a, *b), std::max(*a, *b)};
  }
  const std::optional<double> single = number(value);
  if (!single) return std::nullopt;
  return BpmRange{*single, *single};
}

// Adds the operator to the query; false when the name is unknown or the value unusable, so the
// word stays free text.
bool add_operator(SearchQuery& query, const QString& name, const QString& value) {
  // An empty value, as in "bpm:" or plugin:"", keeps the word as free text.
  if (value.trimmed().isEmpty()) return false;
  const QString folded = fold_for_search(value.trimmed());
  if (name == u"plugin") {
    query.plugins << folded;
  } else if (name == u"missing") {
    if (folded == u"plugins" || folded == u"plugin")
      query.missing << MissingFilter::plugins;
    else if (folded == u"samples" || folded == u"sample")
      query.missing << MissingFilter::samples;
    else if (folded == u"any")
      query.missing << MissingFilter::any;
    else
      return false;
  } else if (name == u"bpm") {
    const std::optional<BpmRange> range = parse_bpm(value.trimmed());
    // Merging two disjoint ranges such as 120-124 and 130-140 leaves low 130 above high 124, which
    // no tempo passes in matches().
    if (!range) return false;
    // Several bpm: terms must all hold: their overlap.
    if (query.bpm)
      query.bpm =
          BpmRange{std::max(query.bpm->low, range->low), std::min(query.bpm->high, range->high)};
    else
      query.bpm = range;
  } else if (name == u"key") {
    const ValueInput key = parse_key_input(value);
    // A key the parser cannot read, or one it reads as "-", is rejected as a filter.
    if (!key.value || *key.value == u"-") return false;
    query.keys << *key.value;
  } else if (name == u"daw") {
    query.daws << folded;
  } else if (name == u"version") {
    query.versions << folded;
  } else {
    return false;
  }
  return true;
}

// The version term as a number ("11", "11.3") matches only whole numbers in the version text, so
// "11" finds "Live 11.3.21" but not "Live 12.0.11" or "211"; any other term is a plain substring.
bool version_matches(const QString& folded_version, const QString& term) {
  static const QRegularExpression numeric(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
  if (!numeric.match(term).hasMatch()) return folded_version.contains(term);
  qsizetype from = 0;
  // Each occurrence is tried in turn. For "11" in "live 12.0.11" the only hit follows a '.', so it
  // fails. In "live 11.3.21" the hit follows a space and is followed by '.', which passes because
  // only a following digit rejects it.
  while ((from = folded_version.indexOf(term, from)) >= 0) {
    const qsizetype end = from + term.size();
    const bool starts = from == 0 || (!folded_version.at(from - 1).isDigit() &&
                                      folded_version.at(from - 1) != u'.');
    const bool ends = end == folded_version.size() || !folded_version.at(end).isDigit();
    if (starts && ends) return true;
    ++from;
  }
  return false;
}

std::optional<double> shown_tempo(const QString& bpm) {
  bool ok = false;
  // Unlike number(), this does not read a comma as a decimal point, so "120,5" counts as no shown
  // tempo.
  const double value = bpm.toDouble(&ok);
  if (!ok || !std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

}  // namespace

SearchQuery parse_search_query(const QString& typed) {
  SearchQuery query;
  QStringList words;
  const qsizetype size = typed.size();
  qsizetype i = 0;
  while (i < size) {
    if (typed.at(i).isSpace()) {
      ++i;
      continue;
    }
    const qsizetype start = i;
    // A name of ASCII letters and a colon at the start of a word.
    qsizetype name_end = i;
    while (name_end < size && typed.at(name_end).unicode() < 0x80 && typed.at(name_end).isLetter())
      ++name_end;
    if (name_end > i && name_end < size && is_colon(typed.at(name_end))) {
      qsizetype value_start = name_end + 1;
      qsizetype value_end;
      qsizetype next;
      // A quoted value runs to the closing quote and may hold spaces. With no closing quote, it
      // runs to the end of the text.
      if (value_start < size && is_open_quote(typed.at(value_start))) {
        ++value_start;
        value_end = value_start;
        while (value_end < size && !is_close_quote(typed.at(value_end)))
          ++value_end;
        next = std::min(size, value_end + 1);
      } else {
        value_end = value_start;
        while (value_end < size && !typed.at(value_end).isSpace())
          ++value_end;
        next = value_end;
      }
      const QString name = typed.mid(i, name_end - i).toLower();
      // Names are case-blind, so "BPM:" works. An accepted operator consumes the text up to next,
      // and a rejected one is kept whole as a free word.
      if (add_operator(query, name, typed.mid(value_start, value_end - value_start))) {
        i = next;
        continue;
      }
      // Not an operator: the word, quotes and all, is free text.
      words << typed.mid(start, next - start);
      i = next;
      continue;
    }
    while (i < size && !typed.at(i).isSpace())
      ++i;
    words << typed.mid(start, i - start);
  }
  // With no operators, the typed text is returned untouched, spacing included. Otherwise the free
  // words are rejoined with single spaces, so "bpm:120  dark   pad" gives "dark pad".
  query.text = query.has_operators() ? words.join(u' ') : typed;
  return query;
}

QString plugin_search_text(const QString& plugin_name) {
  QString name = plugin_name;
  name.remove(u'"');
  // A name with spaces or curly quotes is quoted so parse_search_query reads it back as one value:
  // "Pro Q 3" gives plugin:"Pro Q 3". An empty name also ends up quoted.
  bool plain = !name.isEmpty();
  for (const QChar c : name)
    if (c.isSpace() || is_open_quote(c) || is_close_quote(c)) plain = false;
  return QStringLiteral("plugin:") + (plain ? name : u'"' + name + u'"');
}

SearchMatcher::SearchMatcher(SearchQuery query) : query_(std::move(query)) {}

bool SearchMatcher::plugin_term_matches(qsizetype index, const QString& plugin_name) const {
  return fold_for_search(plugin_name).contains(query_.plugins.at(index));
}

bool SearchMatcher::key_matches(const QString& key_sig) const {
  // Each distinct key_sig is parsed once and kept in key_notation_. An unreadable one is stored as
  // an empty string.
  auto found = key_notation_.constFind(key_sig);
  if (found == key_notation_.constEnd())
    found = key_notation_.insert(key_sig, parse_key_input(key_sig).value.value_or(QString()));
  // Every key: term must equal the same notation, so a query with two different keys matches
  // nothing.
  for (const QString& key : query_.keys)
    if (*found != key) return false;
  return true;
}

bool SearchMatcher::matches(const SearchFacts& facts) const {
  // Several missing: terms must all hold, and "any" needs missing plugins or missing samples.
  for (const MissingFilter missing : query_.missing) {
    const bool holds = missing == MissingFilter::plugins ? facts.missing_plugins > 0
                       : missing == MissingFilter::samples
                           ? facts.missing_samples > 0
                           : facts.missing_plugins > 0 || facts.missing_samples > 0;
    if (!holds) return false;
  }
  if (query_.bpm) {
    // The tempo in the table; the project file's when the table has none.
    const std::optional<double> tempo =
        shown_tempo(facts.bpm).has_value() ? shown_tempo(facts.bpm) : facts.stated_tempo;
    // Half a BPM is allowed on each side, matching the whole number shown: bpm:120-128 accepts
    // 119.5 up to, but not including, 128.5.
    if (!tempo || *tempo < query_.bpm->low - 0.5 || *tempo >= query_.bpm->high + 0.5) return false;
  }
  if (!query_.keys.isEmpty() && !key_matches(facts.key_sig)) return false;
  // Every daw: term must appear, but each may appear in either the DAW's key or its name.
  if (!query_.daws.isEmpty()) {
    const QString key = fold_for_search(facts.daw_key);
    const QString name = fold_for_search(facts.daw_name);
    for (const QString& daw : query_.daws)
      if (!key.contains(daw) && !name.contains(daw)) return false;
  }
  if (!query_.versions.isEmpty()) {
    const QString version = fold_for_search(facts.version);
    for (const QString& term : query_.versions)
      if (!version_matches(version, term)) return false;
  }
  return true;
}

}  // namespace tracknook
