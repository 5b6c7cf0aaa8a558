// The search folds case fully: every term finds the text it was typed from, in any letter case.
#include "core/search_text.h"

#include <gtest/gtest.h>

namespace tracknook {
namespace {

TEST(SearchText, FoldsCaseFullyAndNormalises) {
  struct Case {
    const char* term;
    const char* text;
    bool found;
  };
  const Case cases[] = {
      {"ölgård", "Café Ölgård", true},
      {"Ölgård", "Café Ölgård", true},
      {"ÖLGÅRD", "café ölgård", true},
      {"café", "CAFÉ", true},
      {"cafe", "Café", false},              // accents are part of the word
      {"café", "Cafe\u0301 Ölgård", true},  // stored decomposed, as on macOS
      {"strasse", "Straße 5", true},        // ß folds to ss
      {"STRASSE", "straße", true},
      {"Σοφια", "ΣΟΦΙΑ mix", true},     // Greek
      {"ΟΔΟΣ", "οδος", true},           // final sigma
      {"春天", "我的春天 demo", true},  // Chinese as typed
      {"秋天", "我的春天 demo", false},
      {"ＡＢＣ", "abc beat", true},  // full-width letters
      {"niño", "NIÑO", true},
      {"beat", "Beat Tape", true},
      {"_", "a", false},  // no wildcards
      {"%", "100% mix", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SearchTerm(QString::fromUtf8(c.term)).matches(QString::fromUtf8(c.text)), c.found)
        << c.term << " in " << c.text;
}

TEST(SearchText, MatchesAnyOfSeveralTextsAndAnEmptyTermMatchesAll) {
  const SearchTerm term(QStringLiteral("ölgård"));
  EXPECT_TRUE(term.matches(QStringList{"Song 3", "-", "mixed at ÖLGÅRD studio"}));
  EXPECT_FALSE(term.matches(QStringList{"Song 3", "-"}));
  EXPECT_TRUE(SearchTerm(QString()).matches(QStringList{"anything"}));
}

}  // namespace
}  // namespace tracknook
