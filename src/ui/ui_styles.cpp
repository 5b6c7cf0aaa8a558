#include "ui/ui_styles.h"

#include <QFont>
#include <QStringList>

#include <QHash>
#include <QRegularExpression>

namespace tracknook {

namespace {

// One rule per line, in cascade order. "$name" stands for a palette colour or the font list.
// The table's item rule draws a (transparent) background: without one the style ignores the
// item's padding until the row is selected, and the text jumps. Its left padding plus the style's
// 3 px text margin puts the text 8 px in, where the Name column draws its own. An item background
// also hides the view's alternate row colour, so the alternate items paint it themselves.
// After the menus: tooltips in the theme's colours; the toolbar's search field and quick selector
// at the buttons' 30 px (the general field padding and min-height make them 34 px); and a closing
// window's controls greyed out, the primary button included, while the Sync button's text, which
// says the window is closing, stays readable.
constexpr char _SHEET_TEMPLATE[] = R"(
QWidget { background-color: $background; color: $text; font-family: $font_families; font-size: 13px; }
QLabel#mainTitleBold { font-size: 30px; font-weight: 800; color: $text; letter-spacing: -1px; }
QLabel#mainTitleLight { font-size: 30px; font-weight: 800; color: $accent; letter-spacing: -1px; }
QLabel#editionBadge { font-size: 8px; font-weight: 800; color: $text_secondary; background-color: transparent; border: 1px solid $control_raised; border-radius: 3px; padding: 0px 4px; margin-left: 6px; margin-bottom: 2px; letter-spacing: 1px; }
QLabel#subTitle { font-size: 11px; color: $text_secondary; font-weight: 500; letter-spacing: 1px; text-transform: uppercase; }
QLabel#signatureLabel { font-size: 11px; color: $text_faint; font-weight: 600; margin-top: -1px; }
QLabel#versionLabel { font-size: 12px; color: $text_tertiary; font-weight: 500; }
QLabel#projectCountLabel { font-size: 12px; color: $text_tertiary; font-weight: 500; }
QLabel#contentsProgressLabel { font-size: 11px; color: $text_faint; }
QWidget#emptyState { background-color: $background; border: none; }
QLabel#emptyStateTitle { color: $text_title_muted; font-size: 16px; font-weight: 600; }
QLabel#emptyStateBody { color: $text_secondary; font-size: 12px; }
QPushButton#translationButton { background: transparent; border: none; padding: 0px; }
QPushButton#updateButton { background: transparent; border: none; padding: 0px; color: $control; font-size: 13px; font-weight: 700; }
QPushButton#updateButton[updateAvailable="true"] { color: $accent; }
QPushButton#footerTextButton { background: transparent; border: none; padding: 0px 6px; color: $text_tertiary; font-size: 12px; font-weight: 500; }
QPushButton#footerTextButton:hover { color: $text_hover; }
QLineEdit, QComboBox { background-color: $surface; border: 1px solid $control; border-radius: 6px; padding: 6px 12px; min-height: 20px; }
QLineEdit:focus, QComboBox:focus { border: 1px solid $accent; }
QComboBox::drop-down { border: none; }
QPushButton { background-color: $control; border: 1px solid $control_raised; border-radius: 6px; padding: 7px 14px; font-weight: 500; }
QPushButton:pressed { background-color: $control_raised; }
QPushButton#primaryButton { background-color: $accent; border: 1px solid $accent; font-weight: bold; }
QPushButton#primaryButton:pressed { background-color: $accent_pressed; border-color: $accent_pressed; }
QTableWidget { background-color: $background; alternate-background-color: $background_alternate; border: 1px solid $control; border-radius: 8px; outline: none; }
QTableWidget::item { background-color: transparent; padding: 4px 4px 4px 5px; }
QTableWidget::item:selected { background-color: $accent; color: $text_on_accent; }
QHeaderView::section { background-color: $surface; color: $text_secondary; font-weight: bold; padding: 8px; border: none; border-right: 1px solid $control; border-bottom: 1px solid $control; }
QScrollBar:vertical { border: none; background: $background; width: 10px; border-radius: 5px; }
QScrollBar::handle:vertical { background: $control_raised; border-radius: 5px; min-height: 20px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { border: none; background: none; }
QMenu { background-color: $surface; border: 1px solid $control; border-radius: 6px; padding: 4px; }
QMenu::item { padding: 6px 20px 6px 10px; border-radius: 4px; }
QMenu::item:selected { background-color: $accent; color: $text_on_accent; }
QMenu#fieldValueMenu::item { padding-left: 34px; }
QMenu#fieldValueMenu::indicator { width: 16px; height: 16px; left: 11px; }
QTableWidget::item:alternate:!selected { background-color: $background_alternate; }
QToolTip { background-color: $surface; color: $text; border: 1px solid $control_raised; border-radius: 4px; padding: 4px 6px; }
QLineEdit#searchInput, QComboBox#quickSelector { padding: 4px 12px; }
QWidget#detailsPanel { background-color: $background; }
QLabel#detailsTitle { font-size: 15px; font-weight: 700; }
QLabel#detailsSubtitle, QLabel#detailsFieldLabel, QLabel#detailsNote { color: $text_secondary; font-size: 12px; }
QLabel#detailsSection { color: $text_secondary; font-size: 11px; font-weight: 700; letter-spacing: 1px; }
QLabel#detailsMissing { color: $warning; font-size: 12px; font-weight: 600; }
QTreeWidget#detailsList { background-color: $background; alternate-background-color: $background_alternate; border: 1px solid $control; border-radius: 6px; outline: none; }
QTreeWidget#detailsList::item { padding: 3px 0px; min-height: 18px; }
QTreeWidget#detailsList::item:selected { background-color: $accent; color: $text_on_accent; }
QPushButton#detailsAudio { background: transparent; border: none; padding: 0px; color: $accent; text-align: left; }
QPushButton#detailsToggle:checked { border-color: $accent; color: $accent; }
QSplitter::handle { background-color: $background; }
QScrollBar:horizontal { border: none; background: $background; height: 10px; border-radius: 5px; }
QScrollBar::handle:horizontal { background: $control_raised; border-radius: 5px; min-width: 20px; }
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { border: none; background: none; width: 0px; }
QMainWindow[closing="true"] QPushButton, QMainWindow[closing="true"] QLineEdit, QMainWindow[closing="true"] QComboBox { color: $text_disabled; }
QMainWindow[closing="true"] QPushButton#primaryButton { background-color: $control; border: 1px solid $control_raised; }
QMainWindow[closing="true"] tracknook--SyncButton { color: $text; }
)";

}  // namespace

QString build_main_stylesheet(const QString& font_families) {
  const QHash<QString, QString> values{
      {"background", palette::BACKGROUND},
      {"background_alternate", palette::BACKGROUND_ALTERNATE},
      {"surface", palette::SURFACE},
      {"control", palette::CONTROL},
      {"control_raised", palette::CONTROL_RAISED},
      {"text", palette::TEXT},
      {"text_on_accent", palette::TEXT_ON_ACCENT},
      {"text_title_muted", palette::TEXT_TITLE_MUTED},
      {"text_hover", palette::TEXT_HOVER},
      {"text_secondary", palette::TEXT_SECONDARY},
      {"text_tertiary", palette::TEXT_TERTIARY},
      {"text_faint", palette::TEXT_FAINT},
      {"text_disabled", palette::TEXT_DISABLED},
      {"accent", palette::ACCENT},
      {"accent_pressed", palette::ACCENT_PRESSED},
      {"warning", palette::WARNING},
      {"font_families", font_families},
  };
  static const QRegularExpression placeholder(QStringLiteral(R"(\$([a-z_]+))"));
  const QString sheet = QString::fromLatin1(_SHEET_TEMPLATE);
  QString filled;
  filled.reserve(sheet.size() + 256);
  qsizetype copied = 0;
  for (auto it = placeholder.globalMatch(sheet); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    filled += QStringView(sheet).mid(copied, match.capturedStart() - copied);
    const auto value = values.constFind(match.captured(1));
    Q_ASSERT_X(value != values.cend(), "build_main_stylesheet", "unknown placeholder");
    filled += value != values.cend() ? *value : match.captured(0);
    copied = match.capturedEnd();
  }
  filled += QStringView(sheet).mid(copied);
  return filled;
}

const QString DEFAULT_FONT_FAMILIES =
    QStringLiteral(R"(".AppleSystemUIFont", "SF Pro Text", "Helvetica Neue")");
const QString WINDOWS_FONT_FAMILIES =
    QStringLiteral(R"("Microsoft YaHei UI", "Microsoft YaHei", "Segoe UI", )") +
    DEFAULT_FONT_FAMILIES;

void install_font_substitutes() {
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
  // The fixed-width controls were sized for the macOS system font, which runs about 6 % narrower
  // than Helvetica. Lato renders the window's texts at 13 px within a few percent of it and has the
  // medium, semibold and heavy weights the sheet asks for; Liberation Sans (Helvetica's metrics)
  // follows where Lato is missing, then the CJK faces for Chinese. The usual fallback, DejaVu Sans,
  // runs over 10 % wider than Helvetica and clips the bold primary button and the Sync button.
  const QStringList substitutes = {"Lato",  "Liberation Sans",     "Nimbus Sans",
                                   "Arial", "WenQuanYi Micro Hei", "Noto Sans CJK SC"};
  for (const char* family : {".AppleSystemUIFont", "SF Pro Text", "Helvetica Neue"})
    QFont::insertSubstitutions(QString::fromLatin1(family), substitutes);
#endif
}

#ifdef Q_OS_WIN
const QString MAIN_STYLESHEET = build_main_stylesheet(WINDOWS_FONT_FAMILIES);
#else
const QString MAIN_STYLESHEET = build_main_stylesheet(DEFAULT_FONT_FAMILIES);
#endif

}  // namespace tracknook
