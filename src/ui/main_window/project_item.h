// A cell of the project table. Its text and its project's path live in plain members instead of
// the item's list of role values, so a table of tens of thousands of rows is quick to build, sort
// and free. Every other role (tooltips, alignment, extra data) works as for any table item.
#pragma once

#include <QString>
#include <QTableWidgetItem>

namespace tracknook {

class ProjectItem : public QTableWidgetItem {
 public:
  static constexpr int TYPE = QTableWidgetItem::UserType + 1;

  ProjectItem(const QString& text, const QString& path)
      : QTableWidgetItem(TYPE), text_(text), path_(path) {}

  QTableWidgetItem* clone() const override { return new ProjectItem(*this); }

  QVariant data(int role) const override {
    if (role == Qt::DisplayRole || role == Qt::EditRole) return text_;
    if (role == Qt::UserRole) return path_;
    return QTableWidgetItem::data(role);
  }

  void setData(int role, const QVariant& value) override {
    if (role == Qt::DisplayRole || role == Qt::EditRole)
      text_ = value.toString();
    else if (role == Qt::UserRole)
      path_ = value.toString();
    // The base class stores the value too and is the one that tells the table about the change.
    QTableWidgetItem::setData(role, value);
  }

  // The table's standard ordering: display texts compared code unit by code unit.
  bool operator<(const QTableWidgetItem& other) const override {
    if (other.type() == TYPE) return text_ < static_cast<const ProjectItem&>(other).text_;
    return QTableWidgetItem::operator<(other);
  }

 private:
  QString text_;
  QString path_;
};

}  // namespace tracknook
