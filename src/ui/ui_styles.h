// The one dark theme: a palette of named colours and the application style sheet built from it.
#pragma once

#include <QColor>
#include <QString>

namespace tracknook {

// Every colour of the theme. The style sheet and the self-painted widgets read these, so a colour
// changes in one place. Values are the exact texts the style sheet writes.
namespace palette {
inline constexpr char BACKGROUND[] = "#1e1e1e";            // windows, dialogs, table
inline constexpr char BACKGROUND_ALTERNATE[] = "#252525";  // every other table row
inline constexpr char SURFACE[] = "#2c2c2e";               // fields, header sections, menus
inline constexpr char CONTROL[] = "#3a3a3c";         // buttons; thin borders; idle update text
inline constexpr char CONTROL_RAISED[] = "#48484a";  // button border, pressed button, scroll handle
inline constexpr char TEXT[] = "#ffffff";
inline constexpr char TEXT_ON_ACCENT[] = "white";      // selected rows and menu items
inline constexpr char TEXT_TITLE_MUTED[] = "#d1d1d6";  // empty-state title
inline constexpr char TEXT_HOVER[] = "#b8b8bd";        // footer controls under the pointer
inline constexpr char TEXT_SECONDARY[] = "#8e8e93";    // subtitle, header labels, footer icons
inline constexpr char TEXT_TERTIARY[] = "#77777c";     // footer texts
inline constexpr char TEXT_FAINT[] = "#5a5a5c";        // signature
inline constexpr char TEXT_DISABLED[] = "#636366";     // controls of a closing window
inline constexpr char ACCENT[] = "#0a84ff";            // title, selection, primary button, focus
inline constexpr char ACCENT_PRESSED[] = "#006ee6";
inline constexpr char WARNING[] = "#ff9f0a";  // missing plugins and samples
inline constexpr char SUCCESS[] = "#32d74b";  // installed, found
}  // namespace palette

inline QColor palette_color(const char* name) {
  return QColor(QString::fromLatin1(name));
}

// The font-family lists of the QWidget rule, each family quoted, separated by ", ".
extern const QString DEFAULT_FONT_FAMILIES;  // macOS and every platform but Windows
extern const QString WINDOWS_FONT_FAMILIES;  // the Windows families in front of the others

// The style sheet with the given font-family list in its QWidget rule.
QString build_main_stylesheet(const QString& font_families);

// The application style sheet for this platform, fixed when the program starts. The main window
// sets it on itself, so it also reaches every dialog, menu and message box parented to the window.
extern const QString MAIN_STYLESHEET;

// Where none of the listed families exists (Linux), maps them to faces whose widths come close to
// the macOS system font's, so texts fit the fixed-size controls drawn for it. Call once after the
// application exists.
void install_font_substitutes();

}  // namespace tracknook
