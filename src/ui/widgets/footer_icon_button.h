// A 20 by 20 footer button that paints only its SVG icon, tinted by the button's state.
#pragma once

#include <QHash>
#include <QPushButton>
#include <QString>

class QSvgRenderer;

namespace tracknook {

class FooterIconButton : public QPushButton {
  Q_OBJECT

 public:
  static constexpr int icon_visual_size = 14;

  // icon_name is a file under "assets/icons/" whose state colours are written "currentColor".
  // An icon that cannot be read leaves the button empty (and says so on the warning channel).
  FooterIconButton(const QString& icon_name, const QString& object_name, QWidget* parent = nullptr);

  // The colour the icon is painted in now: accent while the dynamic property "updateAvailable" is
  // true, lighter under the pointer, white while pressed.
  QString icon_color() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // One renderer per state colour, prepared once so painting never parses SVG.
  QHash<QString, QSvgRenderer*> renderers;
};

}  // namespace tracknook
