// The table's orderings: tempi and years by number, names naturally in the locale's collation,
// and placeholders after every value whichever way the column is sorted.
#include "core/sort_keys.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>

namespace tracknook {
namespace {

// Sorts as the table does: ascending with the key order, descending with the arguments swapped.
QStringList sorted(SortKind kind, QStringList texts, Qt::SortOrder order) {
  std::stable_sort(texts.begin(), texts.end(), [&](const QString& a, const QString& b) {
    const SortKey ka = make_sort_key(kind, a);
    const SortKey kb = make_sort_key(kind, b);
    return order == Qt::AscendingOrder ? sort_key_less(ka, kb, order)
                                       : sort_key_less(kb, ka, order);
  });
  return texts;
}

TEST(SortKeys, OrdersEachKindInBothDirections) {
  set_collation_locale(QStringLiteral("en_US"));
  struct Case {
    const char* name;
    SortKind kind;
    QStringList input;
    QStringList ascending;
    QStringList descending;
  };
  const Case cases[] = {
      {"tempi by number, placeholders last",
       SortKind::number,
       {"Err", "98", "-", "172", "62", "127.5", "165", "fast"},
       {"62", "98", "127.5", "165", "172", "fast", "Err", "-"},
       {"172", "165", "127.5", "98", "62", "fast", "Err", "-"}},
      {"decimals and commas",
       SortKind::number,
       {"120.5", "120", "120,25", "9.9"},
       {"9.9", "120", "120,25", "120.5"},
       {"120.5", "120,25", "120", "9.9"}},
      {"names naturally, ignoring case and accents",
       SortKind::natural,
       {"Song 29", "song 3", "Song 10", "Árbol", "apple", "-"},
       {"apple", "Árbol", "song 3", "Song 10", "Song 29", "-"},
       {"Song 29", "Song 10", "song 3", "Árbol", "apple", "-"}},
      {"the favourite star by code point",
       SortKind::text,
       {"☆", "★", "☆"},
       {"★", "☆", "☆"},
       {"☆", "☆", "★"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sorted(c.kind, c.input, Qt::AscendingOrder), c.ascending) << c.name;
    EXPECT_EQ(sorted(c.kind, c.input, Qt::DescendingOrder), c.descending) << c.name;
  }
}

TEST(SortKeys, FollowsTheLocalesCollation) {
  // Swedish puts "ö" after "z"; German sorts it with "o".
  const QStringList names = {"Zebra", "Ölgård", "Orgel"};
  set_collation_locale(QStringLiteral("sv_SE"));
  EXPECT_EQ(sorted(SortKind::natural, names, Qt::AscendingOrder),
            QStringList({"Orgel", "Zebra", "Ölgård"}));
  set_collation_locale(QStringLiteral("de_DE"));
  EXPECT_EQ(sorted(SortKind::natural, names, Qt::AscendingOrder),
            QStringList({"Ölgård", "Orgel", "Zebra"}));
  set_collation_locale(QStringLiteral("en_US"));
}

}  // namespace
}  // namespace tracknook
