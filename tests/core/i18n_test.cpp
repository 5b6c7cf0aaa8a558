#include "core/i18n.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace tracknook {
namespace {

TEST(Translate, LooksUpChineseOnlyForZh) {
  EXPECT_EQ(translate("Search", "zh"), "搜索");
  EXPECT_EQ(translate("Search", "en"), "Search");
  EXPECT_EQ(translate("Search"), "Search");
  EXPECT_EQ(translate("Search", ""), "Search");
  EXPECT_EQ(translate("Search", "de"), "Search");
  EXPECT_EQ(translate("Update Now", "zh"), "Update Now");
  EXPECT_EQ(translate("Collab", "zh"), "合作");
  EXPECT_EQ(translate("Collaboration", "zh"), "合作");
}

TEST(Translate, MatchesKeysExactly) {
  EXPECT_EQ(translate("search", "zh"), "search");
  EXPECT_EQ(translate("Search ", "zh"), "Search ");
  EXPECT_EQ(translate("Syncing…", "zh"), "Syncing…");
  EXPECT_EQ(translate("Syncing...", "zh"), "同步中...");
  EXPECT_EQ(translate("Choose…", "zh"), "选择…");
}

TEST(Translate, FillsPlaceholdersOnlyWhenValuesArePassed) {
  EXPECT_EQ(translate("{total} Projects", "zh", {{"total", 3}}), "共 3 个工程");
  EXPECT_EQ(translate("{total} Projects", "en", {{"total", 3}}), "3 Projects");
  EXPECT_EQ(translate("{total} Projects", "zh"), "共 {total} 个工程");
  EXPECT_EQ(translate("Data exported to {filepath}", "en", {{"filepath", "/a/{total}/b.csv"}}),
            "Data exported to /a/{total}/b.csv");
  EXPECT_EQ(translate("{shown} shown · {total} total", "zh", {{"shown", 2}, {"total", 10}}),
            "显示 2 个 · 共 10 个");
  EXPECT_EQ(translate("Save database to this location?\n{path}", "zh", {{"path", "/x"}}),
            "将数据库保存到这个位置？\n/x");
  EXPECT_EQ(translate("{a} {{b}", "en", {{"b", 1}, {"unused", 2}}), "{a} {1");
}

TEST(Translate, TableKeepsEveryKeyAndPlaceholder) {
  EXPECT_EQ(ZH_TRANSLATIONS.size(), 126);
  static const QRegularExpression placeholder("\\{[a-z_]+\\}");
  for (auto it = ZH_TRANSLATIONS.cbegin(); it != ZH_TRANSLATIONS.cend(); ++it) {
    QStringList in_key, in_text;
    for (const auto& m : placeholder.globalMatch(it.key()))
      in_key << m.captured();
    for (const auto& m : placeholder.globalMatch(it.value()))
      in_text << m.captured();
    in_key.sort();
    in_text.sort();
    EXPECT_EQ(in_key, in_text) << it.key().toStdString();
  }
}

}  // namespace
}  // namespace tracknook
