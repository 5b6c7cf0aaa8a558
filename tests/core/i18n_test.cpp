/*
 * Tests translate() and the ZH_TRANSLATIONS table: Chinese lookup only for the language zh, the
 * key given back otherwise, exact key matching, placeholder filling, and matching placeholders
 * between each key and its text. A final scan of the UI sources requires every literal passed to a
 * translation call to have an entry.
 */
#include "core/i18n.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace tracknook {
namespace {

TEST(Translate, LooksUpChineseOnlyForZh) {
  // Any language other than zh, an empty one or none gives the key back; Collab and Collaboration
  // share one text.
  EXPECT_EQ(translate("Search", "zh"), "搜索");
  EXPECT_EQ(translate("Search", "en"), "Search");
  EXPECT_EQ(translate("Search"), "Search");
  EXPECT_EQ(translate("Search", ""), "Search");
  EXPECT_EQ(translate("Search", "de"), "Search");
  EXPECT_EQ(translate("Update Now", "zh"), "立即更新");
  EXPECT_EQ(translate("DAW", "zh"), "DAW");  // no entry: shown as written
  EXPECT_EQ(translate("Collab", "zh"), "合作");
  EXPECT_EQ(translate("Collaboration", "zh"), "合作");
}

TEST(Translate, MatchesKeysExactly) {
  // Case, a trailing space and … versus ... make distinct keys; Syncing… has no entry, so it comes
  // back unchanged.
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
  // Filling makes one pass over the text, so the {total} inside the filepath value stays literal.
  EXPECT_EQ(translate("Data exported to {filepath}", "en", {{"filepath", "/a/{total}/b.csv"}}),
            "Data exported to /a/{total}/b.csv");
  EXPECT_EQ(translate("{shown} shown · {total} total", "zh", {{"shown", 2}, {"total", 10}}),
            "显示 2 个 · 共 10 个");
  EXPECT_EQ(translate("Save database to this location?\n{path}", "zh", {{"path", "/x"}}),
            "将数据库保存到这个位置？\n/x");
  // An unknown name such as {a} stays, {{ is no escape so {{b} keeps one brace before the value,
  // and unused values are ignored.
  EXPECT_EQ(translate("{a} {{b}", "en", {{"b", 1}, {"unused", 2}}), "{a} {1");
}

TEST(Translate, TableKeepsEveryKeyAndPlaceholder) {
  // The fixed count makes any added or dropped entry fail here; each key and text must carry the
  // same placeholders, compared after sorting so their order may differ.
  EXPECT_EQ(ZH_TRANSLATIONS.size(), 232);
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

// Every text the window and its dialogs pass through translation has its Chinese form: a text
// left out shows English in a Chinese window.
TEST(Translate, EveryTranslatedTextOfTheWindowHasAChineseEntry) {
  static const QRegularExpression call(
      R"re(\b(?:tr_|_tr|tr|translate_text)\(\s*(?:QStringLiteral\()?((?:\s*"(?:[^"\\]|\\.)*")+))re");
  static const QRegularExpression piece(R"re("((?:[^"\\]|\\.)*)")re");
  QStringList missing;
  int seen = 0;
  QDirIterator files(QStringLiteral(TRACKNOOK_SOURCE_DIR "/src/ui"), {"*.cpp", "*.h"}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString source = QString::fromUtf8(file.readAll());
    for (const auto& match : call.globalMatch(source)) {
      QString key;
      for (const auto& part : piece.globalMatch(match.captured(1)))
        key += part.captured(1);
      key.replace("\\n", "\n").replace("\\\"", "\"").replace("\\\\", "\\");
      ++seen;
      if (!ZH_TRANSLATIONS.contains(key)) missing << files.fileName() + ": " + key;
    }
  }
  EXPECT_GT(seen, 50);  // the scan found the window's texts
  EXPECT_TRUE(missing.isEmpty()) << missing.join("\n").toStdString();
}

}  // namespace
}  // namespace tracknook
