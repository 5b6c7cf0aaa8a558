/*
 * Checks the main stylesheet three ways. First, its text splits into 56 rules whose declarations
 * are well formed, with no "$" left. Second, build_main_stylesheet puts the platform's font list
 * into the leading QWidget rule. Third, Qt applies the sheet to widgets picked by object name and
 * dynamic property without logging any warnings. parse_rules feeds the first two checks, and a
 * global message handler collects warnings for the third.
 */
#include "ui/ui_styles.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QWidget>

namespace tracknook {
namespace {

struct Rule {
  QString selector;
  QString declarations;
};

// Splits the sheet at each '}' and takes the text before the first '{' as the selector and the
// rest as the declarations. Chunks that are only whitespace, such as the text after the last
// brace, are skipped.
QList<Rule> parse_rules(const QString& sheet) {
  QList<Rule> rules;
  for (const QString& chunk : sheet.split(u'}', Qt::SkipEmptyParts)) {
    if (chunk.trimmed().isEmpty()) continue;
    const qsizetype brace = chunk.indexOf(u'{');
    rules.append({chunk.left(brace).trimmed(), chunk.mid(brace + 1).trimmed()});
  }
  return rules;
}

TEST(MainStylesheet, HasFiftySixWellFormedRulesWithEveryPlaceholderFilled) {
  const QList<Rule> rules = parse_rules(MAIN_STYLESHEET);
  ASSERT_EQ(rules.size(), 56);
  EXPECT_FALSE(MAIN_STYLESHEET.contains(u'$'));
  // "property: value;" pairs separated by one space, nothing else.
  static const QRegularExpression declarations(
      R"(^[a-z-]+: [^;:]*[^;: ];( [a-z-]+: [^;:]*[^;: ];)*$)");
  // A failing rule is printed in full so its selector and declarations can be found in the sheet.
  for (const Rule& rule : rules) {
    EXPECT_FALSE(rule.selector.isEmpty());
    EXPECT_TRUE(declarations.match(rule.declarations).hasMatch())
        << rule.selector.toStdString() << " { " << rule.declarations.toStdString() << " }";
  }
  EXPECT_EQ(rules.first().selector, "QWidget");
  // Fixed positions for the first, 36th and last rules pin the order of the sheet, not only its
  // size.
  EXPECT_EQ(rules[35].selector, "QMenu#fieldValueMenu::indicator");
  EXPECT_EQ(rules.last().selector, R"(QMainWindow[closing="true"] tracknook--SyncButton)");
}

TEST(MainStylesheet, PutsThePlatformFontListInTheWidgetRule) {
  struct Case {
    const char* name;
    QString families;
    const char* first_family;
  };
  // The first font family differs by platform, and each list is checked to end the font-family
  // declaration just before font-size.
  const Case cases[] = {{"windows", WINDOWS_FONT_FAMILIES, "\"Microsoft YaHei UI\", "},
                        {"elsewhere", DEFAULT_FONT_FAMILIES, "\".AppleSystemUIFont\", "}};
  for (const Case& c : cases) {
    const Rule widget_rule = parse_rules(build_main_stylesheet(c.families)).first();
    EXPECT_TRUE(widget_rule.declarations.startsWith(
        "background-color: #1e1e1e; color: #ffffff; font-family: " + QString(c.first_family)))
        << c.name;
    EXPECT_TRUE(
        widget_rule.declarations.endsWith("font-family: " + c.families + "; font-size: 13px;"))
        << c.name;
  }
  // The Windows list is the default list with Windows families placed ahead of it.
  EXPECT_TRUE(WINDOWS_FONT_FAMILIES.endsWith(", " + DEFAULT_FONT_FAMILIES));
#ifdef Q_OS_WIN
  EXPECT_EQ(MAIN_STYLESHEET, build_main_stylesheet(WINDOWS_FONT_FAMILIES));
#else
  EXPECT_EQ(MAIN_STYLESHEET, build_main_stylesheet(DEFAULT_FONT_FAMILIES));
#endif
}

// Kept global because a Qt message handler is a plain function pointer and cannot capture state.
QStringList captured_warnings;
void capture_warning(QtMsgType, const QMessageLogContext&, const QString& message) {
  captured_warnings.append(message);
}

// The sheet reaches widgets through their object names and dynamic properties, and Qt accepts it.
TEST(MainStylesheet, StylesNamedWidgetsWithoutParseWarnings) {
  captured_warnings.clear();
  // The previous handler is put back before the assertion, so later tests log as usual.
  const QtMessageHandler previous = qInstallMessageHandler(capture_warning);

  QWidget window;
  window.setStyleSheet(MAIN_STYLESHEET);
  auto* version = new QLabel("V1.1.0", &window);
  version->setObjectName("versionLabel");
  auto* plain = new QPushButton("Sync", &window);
  auto* update = new QPushButton(&window);
  update->setObjectName("updateButton");
  // Polishing applies the sheet to each widget's palette; children are polished one by one so
  // their palettes are current before reading.
  window.ensurePolished();
  for (QWidget* child : window.findChildren<QWidget*>())
    child->ensurePolished();

  EXPECT_EQ(window.palette().color(QPalette::Window), palette_color(palette::BACKGROUND));
  EXPECT_EQ(version->palette().color(QPalette::WindowText), palette_color(palette::TEXT_TERTIARY));
  EXPECT_EQ(plain->palette().color(QPalette::ButtonText), palette_color(palette::TEXT));
  EXPECT_EQ(update->palette().color(QPalette::ButtonText), palette_color(palette::CONTROL));

  // Whoever sets updateAvailable re-polishes the button, and the accent rule applies.
  update->setProperty("updateAvailable", true);
  // Qt does not re-evaluate property selectors when a dynamic property changes, so the style is
  // removed and reapplied to pick up the updateAvailable rule.
  update->style()->unpolish(update);
  update->style()->polish(update);
  EXPECT_EQ(update->palette().color(QPalette::ButtonText), palette_color(palette::ACCENT));

  qInstallMessageHandler(previous);
  EXPECT_TRUE(captured_warnings.isEmpty()) << captured_warnings.join('\n').toStdString();
}

}  // namespace
}  // namespace tracknook
