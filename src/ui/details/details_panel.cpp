// The panel's frame and its facts; the plugin and sample lists are filled in details_lists.cpp.
#include "ui/details/details_panel.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/daw_registry.h"
#include "ui/details/details_texts.h"

namespace tracknook {
namespace {

// Object names select the stylesheet rules. Every label has selectable text, and wrapping is
// turned on only where a text can run long.
QLabel* label(const char* object_name, bool wrap = false) {
  auto* created = new QLabel;
  created->setObjectName(QString::fromLatin1(object_name));
  created->setWordWrap(wrap);
  created->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return created;
}

// The lists only display data: nothing can be selected or focused, and long cells are shortened in
// the middle.
QTreeWidget* list(int columns) {
  auto* created = new QTreeWidget;
  created->setObjectName(QStringLiteral("detailsList"));
  created->setColumnCount(columns);
  created->setRootIsDecorated(false);
  created->setAlternatingRowColors(true);
  created->setUniformRowHeights(true);
  created->setSelectionMode(QAbstractItemView::NoSelection);
  created->setFocusPolicy(Qt::NoFocus);
  created->setTextElideMode(Qt::ElideMiddle);
  // With last-section stretch turned off, column 0 alone takes the spare width, and the other
  // columns fit their contents.
  created->header()->setStretchLastSection(false);
  created->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  created->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  created->header()->setMinimumSectionSize(24);
  return created;
}

// A key with no definition is shown as it is.
QString daw_name(const QString& key) {
  const DawDefinition* definition = definition_for_key(key);
  return definition ? definition->display_name : key;
}

}  // namespace

DetailsPanel::DetailsPanel(TranslateFn translate, QWidget* parent)
    : QWidget(parent), _tr(std::move(translate)) {
  setObjectName(QStringLiteral("detailsPanel"));
  setAttribute(Qt::WA_StyledBackground);
  // Building must come first, because show_details fills the widgets; a new panel starts on the
  // hint with all its texts set.
  _build();
  show_details(std::nullopt);
}

void DetailsPanel::_build() {
  // The hint and _content share the outer layout with equal stretch, and _fill shows exactly one
  // of them.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(12, 0, 0, 0);
  outer->setSpacing(0);
  hint = label("detailsNote", true);
  hint->setAlignment(Qt::AlignCenter);
  outer->addWidget(hint, 1);

  _content = new QWidget;
  outer->addWidget(_content, 1);
  auto* column = new QVBoxLayout(_content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);

  title = label("detailsTitle", true);
  subtitle = label("detailsSubtitle", true);
  column->addWidget(title);
  column->addWidget(subtitle);
  column->addSpacing(4);

  auto* facts = new QGridLayout;
  facts->setHorizontalSpacing(10);
  facts->setVerticalSpacing(4);
  facts->setColumnStretch(1, 1);
  // Only the tempo wraps, since its text can carry the source and an "automated" suffix.
  tempo_value = label("detailsValue", true);
  key_value = label("detailsValue");
  time_signature_value = label("detailsValue");
  length_value = label("detailsValue");
  audio_button = new QPushButton;
  audio_button->setObjectName(QStringLiteral("detailsAudio"));
  audio_button->setCursor(Qt::PointingHandCursor);
  // The Ignored horizontal policy keeps a long file name from widening the panel.
  audio_button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  audio_none = label("detailsNote");
  auto* audio = new QHBoxLayout;
  audio->setContentsMargins(0, 0, 0, 0);
  audio->addWidget(audio_button, 1);
  // The button and the "none" label share one row, and _fill shows one or the other.
  audio->addWidget(audio_none, 1);
  QWidget* values[] = {tempo_value, key_value, time_signature_value, length_value};
  // Rows 0 to 3 hold the four value labels and row 4 holds the audio row. The order of
  // _field_labels must match the five names in _set_texts.
  for (int row = 0; row < 5; ++row) {
    QLabel* field = label("detailsFieldLabel");
    field->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _field_labels << field;
    facts->addWidget(field, row, 0);
    if (row < 4)
      facts->addWidget(values[row], row, 1);
    else
      facts->addLayout(audio, row, 1);
  }
  column->addLayout(facts);
  column->addSpacing(6);

  // The heading and missing labels are passed by reference, so the member pointers are assigned
  // here.
  const auto heading_row = [&](QLabel*& heading, QLabel*& missing) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    heading = label("detailsSection");
    missing = label("detailsMissing");
    row->addWidget(heading);
    row->addStretch();
    row->addWidget(missing);
    column->addLayout(row);
  };
  heading_row(plugins_heading, plugins_missing);
  plugins_note = label("detailsNote", true);
  column->addWidget(plugins_note);
  // Five columns: name, vendor, format, instance count and state. The sample list has three: file,
  // folder and state.
  plugins = list(5);
  plugins->setCursor(Qt::PointingHandCursor);
  // Both lists take stretch 3, so they share the height equally when shown.
  column->addWidget(plugins, 3);
  heading_row(samples_heading, samples_missing);
  samples_note = label("detailsNote", true);
  column->addWidget(samples_note);
  samples = list(3);
  column->addWidget(samples, 3);

  notes_heading = label("detailsSection");
  notes = label("detailsValue", true);
  notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  column->addWidget(notes_heading);
  column->addWidget(notes);
  // Takes the room the lists leave when they are hidden (with lists shown, they take it all), so
  // the texts stay together at the top.
  column->addStretch(0);

  // Emits the name stored in column 0's UserRole, so a click anywhere on the row gives the same
  // name.
  connect(plugins, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    if (item) Q_EMIT plugin_activated(item->data(0, Qt::UserRole).toString());
  });
  connect(audio_button, &QPushButton::clicked, this, [this] {
    // The button is hidden when no audio exists, and this check covers a click that arrives
    // anyway.
    if (_details && !_details->analyzed_audio.isEmpty())
      Q_EMIT reveal_requested(_details->analyzed_audio);
  });
  setMinimumWidth(260);
}

void DetailsPanel::show_project(const QString& db_path, const QString& path) {
  // An empty path shows the hint without a catalogue read.
  show_details(path.isEmpty() ? std::nullopt : project_details(db_path, path));
}

void DetailsPanel::show_details(const std::optional<ProjectDetails>& details) {
  // Any change goes through _fill, which rewrites every text and visibility.
  _details = details;
  _fill();
}

void DetailsPanel::retranslate() {
  // Every visible text goes through _tr, so a full refill is enough to follow a change of
  // language.
  _fill();
}

void DetailsPanel::_set_texts() {
  // The order matches the rows of _field_labels built in _build.
  const char* fields[] = {"Tempo", "Key", "Time Signature", "Length", "Audio"};
  for (int i = 0; i < _field_labels.size(); ++i)
    _field_labels[i]->setText(_tr(QString::fromLatin1(fields[i]), {}));
  hint->setText(_tr(QStringLiteral("Select a project to see what is inside."), {}));
  notes_heading->setText(_tr(QStringLiteral("Notes"), {}).toUpper());
  // The count column's header is a symbol and stays untranslated.
  plugins->setHeaderLabels({_tr(QStringLiteral("Plugin"), {}), _tr(QStringLiteral("Vendor"), {}),
                            _tr(QStringLiteral("Format"), {}), QStringLiteral("×"),
                            _tr(QStringLiteral("State"), {})});
  samples->setHeaderLabels({_tr(QStringLiteral("File"), {}), _tr(QStringLiteral("Folder"), {}),
                            _tr(QStringLiteral("State"), {})});
}

void DetailsPanel::_fill() {
  // The fixed texts are set before the early return, so the hint and the headers follow the
  // language even while no project is shown.
  _set_texts();
  hint->setVisible(!_details);
  _content->setVisible(_details.has_value());
  if (!_details) return;
  const ProjectDetails& details = *_details;
  const std::optional<ContentsRow>& contents = details.contents;

  title->setText(details.name);
  title->setToolTip(details.path);
  // The subtitle joins the DAW name, the version and an internal title, for example "DAW · 11.3 ·
  // Demo".
  QStringList about{daw_name(details.daw)};
  if (contents && !contents->version.isEmpty()) about << contents->version;
  // An internal title that matches the project name is left out to avoid repeating it.
  if (contents && !contents->title.isEmpty() && contents->title != details.name)
    about << contents->title;
  subtitle->setText(about.join(QStringLiteral(" · ")));

  tempo_value->setText(tempo_text(details, _tr));
  // A project with no key shows "-".
  key_value->setText(details.key_sig.isEmpty() ? QStringLiteral("-") : details.key_sig);
  time_signature_value->setText(contents && !contents->time_signature.isEmpty()
                                    ? contents->time_signature
                                    : QStringLiteral("-"));
  length_value->setText(length_text(contents, _tr));
  const bool has_audio = !details.analyzed_audio.isEmpty();
  audio_button->setVisible(has_audio);
  audio_none->setVisible(!has_audio);
  if (has_audio) {
    audio_button->setText(QFileInfo(details.analyzed_audio).fileName());
    audio_button->setToolTip(_tr(QStringLiteral("Show {file} in the file manager"),
                                 {{QStringLiteral("file"), details.analyzed_audio}}));
  } else {
    audio_none->setText(_tr(QStringLiteral("No exported audio found"), {}));
  }

  _fill_plugins();
  _fill_samples();

  // The heading is shown when either source has a note.
  notes_heading->setVisible(!details.notes.isEmpty() || (contents && !contents->notes.isEmpty()));
  QStringList note_texts;
  if (!details.notes.isEmpty()) note_texts << details.notes;
  // The user's notes come first. The project file's notes are added after them only when they
  // differ, so identical notes appear once.
  if (contents && !contents->notes.isEmpty() && contents->notes != details.notes)
    note_texts << contents->notes;
  // A blank line separates the two notes.
  notes->setText(note_texts.join(QStringLiteral("\n\n")));
  notes->setVisible(!note_texts.isEmpty());
}

}  // namespace tracknook
