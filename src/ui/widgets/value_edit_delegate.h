// Item delegate of the project table's BPM and Key columns: the editor accepts only a tempo in
// range (or nothing) and one of the 24 keys, offering the keys as the user types. Enter or Tab on
// a refused text keeps the editor open and says why; the stored text is the catalogue's notation.
#pragma once

#include <QStyledItemDelegate>

#include "core/value_input.h"
#include "ui/translate_fn.h"

namespace tracknook {

class ValueEditDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  enum class Kind { bpm, key };
  ValueEditDelegate(Kind kind, TranslateFn translate, QObject* parent = nullptr);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

  // What the typed text would store; an unchanged text stays as it is (an old free-text value).
  ValueInput check(const QString& typed, const QString& original) const;

 Q_SIGNALS:
  // A refused text, with the message shown beside the editor.
  void refused(const QString& message) const;

 private:
  const Kind kind_;
  const TranslateFn translate_;
};

}  // namespace tracknook
