// A cell of the project table. Its text and its project's path live in plain members instead of
// the item's list of role values, so a table of tens of thousands of rows is quick to build, sort
// and free. Every other role (tooltips, alignment, extra data) works as for any table item.
#pragma once

#include <QHeaderView>
#include <QString>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <memory>

#include "core/sort_keys.h"

namespace tracknook {

class ProjectItem : public QTableWidgetItem {
 public:
  static constexpr int TYPE = QTableWidgetItem::UserType + 1;

  ProjectItem(const QString& text, const QString& path, SortKind sort_kind = SortKind::natural)
      : QTableWidgetItem(TYPE), text_(text), path_(path), sort_kind_(sort_kind) {}

  QTableWidgetItem* clone() const override { return new ProjectItem(*this); }

  QVariant data(int role) const override {
    if (role == Qt::DisplayRole || role == Qt::EditRole) return text_;
    if (role == Qt::UserRole) return path_;
    return QTableWidgetItem::data(role);
  }

  void setData(int role, const QVariant& value) override {
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
      text_ = value.toString();
      sort_key_.reset();
    } else if (role == Qt::UserRole) {
      path_ = value.toString();
    }
    // The base class stores the value too and is the one that tells the table about the change.
    QTableWidgetItem::setData(role, value);
  }

  // Orders by the column's sort key (numbers, natural names), computed once per cell. The table
  // sorts descending by swapping the arguments; the header's order keeps placeholders last then.
  bool operator<(const QTableWidgetItem& other) const override {
    if (other.type() != TYPE) return QTableWidgetItem::operator<(other);
    const auto& that = static_cast<const ProjectItem&>(other);
    const QTableWidget* view = tableWidget();
    const Qt::SortOrder order =
        view ? view->horizontalHeader()->sortIndicatorOrder() : Qt::AscendingOrder;
    return sort_key_less(sort_key(), that.sort_key(), order);
  }

 private:
  const SortKey& sort_key() const {
    if (!sort_key_) sort_key_ = std::make_shared<SortKey>(make_sort_key(sort_kind_, text_));
    return *sort_key_;
  }

  QString text_;
  QString path_;
  SortKind sort_kind_;
  mutable std::shared_ptr<const SortKey> sort_key_;
};

}  // namespace tracknook
