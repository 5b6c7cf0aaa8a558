// The project search: a typed term matches a text when the term's folded form occurs in the
// text's folded form. Folding is Unicode NFKC with full case folding, so "ÖLGÅRD" finds "Ölgård",
// "STRASSE" finds "Straße", and a name stored decomposed (as macOS file names are) still matches.
#pragma once

#include <QString>
#include <QStringList>

namespace tracknook {

QString fold_for_search(const QString& text);

class SearchTerm {
 public:
  explicit SearchTerm(const QString& typed);
  bool is_empty() const { return folded_.isEmpty(); }
  // True when the term occurs in any of the texts; an empty term matches everything.
  bool matches(const QStringList& texts) const;
  bool matches(const QString& text) const;

 private:
  QString folded_;
  bool ascii_ = false;
};

}  // namespace tracknook
