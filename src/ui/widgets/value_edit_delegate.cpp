/*
 * Edits BPM and Key cells in a frameless line edit whose validator asks check whether the text can
 * be stored. A refused text stays Intermediate, so the view keeps the editor open and calls fixup,
 * which shows the reason and emits it. setModelData stores the checked notation only when it
 * differs from the cell's text.
 */
#include "ui/widgets/value_edit_delegate.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QToolTip>
#include <QValidator>

namespace tracknook {
namespace {

// Lets anything be typed; only a text the delegate accepts counts as finished, so the view keeps
// the editor open on Enter or Tab and calls fixup, which tells the user why.
class ValueValidator : public QValidator {
 public:
  ValueValidator(const ValueEditDelegate& delegate, QString original, QLineEdit* editor,
                 TranslateFn translate)
      : QValidator(editor),
        delegate_(delegate),
        original_(std::move(original)),
        editor_(editor),
        translate_(std::move(translate)) {}

  State validate(QString& input, int&) const override {
    // Returns Intermediate rather than Invalid, so every keystroke is allowed while editing.
    return delegate_.check(input, original_).value ? Acceptable : Intermediate;
  }

  void fixup(QString& input) const override {
    const ValueInput checked = delegate_.check(input, original_);
    if (checked.value) return;
    // The error key and its values are turned into a message by the translate function the
    // delegate was given.
    const QString message = translate_(checked.error, checked.error_values);
    QToolTip::showText(editor_->mapToGlobal(QPoint(0, editor_->height())), message, editor_);
    Q_EMIT delegate_.refused(message);
  }

 private:
  const ValueEditDelegate& delegate_;
  const QString original_;
  QLineEdit* editor_;
  const TranslateFn translate_;
};

}  // namespace

ValueEditDelegate::ValueEditDelegate(Kind kind, TranslateFn translate, QObject* parent)
    : QStyledItemDelegate(parent), kind_(kind), translate_(std::move(translate)) {}

ValueInput ValueEditDelegate::check(const QString& typed, const QString& original) const {
  // An unchanged text is accepted without parsing, so an old value that the parsers would refuse
  // can be left as it is.
  if (typed.trimmed() == original.trimmed()) return {original.trimmed(), QString(), {}};
  return kind_ == Kind::bpm ? parse_bpm_input(typed) : parse_key_input(typed);
}

QWidget* ValueEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const {
  auto* editor = new QLineEdit(parent);
  editor->setFrame(false);
  const QString original = index.data(Qt::EditRole).toString();
  // The validator is parented to the editor and is destroyed with it. It keeps the text the cell
  // had when editing began.
  editor->setValidator(new ValueValidator(*this, original, editor, translate_));
  if (kind_ == Kind::key) {
    // Suggests the key names that start with what has been typed, ignoring case.
    auto* completer = new QCompleter(key_names(), editor);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchStartsWith);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    editor->setCompleter(completer);
  }
  return editor;
}

void ValueEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* line = static_cast<QLineEdit*>(editor);
  const QString text = index.data(Qt::EditRole).toString();
  // A placeholder starts the editor empty, so typing needs no deleting first.
  line->setText(text == u"-" ? QString() : text);
  line->selectAll();
}

void ValueEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
  const QString original = index.data(Qt::EditRole).toString();
  const ValueInput checked = check(static_cast<QLineEdit*>(editor)->text(), original);
  // Nothing is written for a refused text or for one equal to the cell's text.
  if (!checked.value || *checked.value == original) return;
  model->setData(index, *checked.value, Qt::EditRole);
}

}  // namespace tracknook
