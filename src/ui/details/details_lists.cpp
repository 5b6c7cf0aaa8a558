// The panel's plugin and sample lists: missing ones first, states in the theme's colours, a
// sample's full path in its tooltip.
#include <QFileInfo>
#include <QLabel>
#include <QTreeWidget>
#include <algorithm>

#include "ui/details/details_panel.h"
#include "ui/details/details_texts.h"
#include "ui/ui_styles.h"

namespace tracknook {
namespace {

// A lower rank sorts first: missing is 0, unknown is 1, every other state is 2. The same rank
// picks the colour of the state column.
int plugin_rank(PluginState state) {
  return state == PluginState::missing ? 0 : state == PluginState::unknown ? 1 : 2;
}

int sample_rank(SampleState state) {
  return state == SampleState::missing ? 0 : state == SampleState::unknown ? 1 : 2;
}

// Rank 0 takes the warning colour, rank 1 the secondary text colour, and anything else the success
// colour.
QColor state_color(int rank) {
  return palette_color(rank == 0   ? palette::WARNING
                       : rank == 1 ? palette::TEXT_SECONDARY
                                   : palette::SUCCESS);
}

// The shown part of a stored path: its file name and the folder holding it, whichever
// separators the DAW wrote.
std::pair<QString, QString> file_and_folder(const QString& path) {
  // Takes the last separator of either kind; the result is -1 when the path has neither.
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  if (cut < 0) return {path, QString()};
  const QString folder = path.left(cut);
  const qsizetype folder_cut = std::max(folder.lastIndexOf(u'/'), folder.lastIndexOf(u'\\'));
  // "/a/b/kick.wav" gives "kick.wav" and "b". For "C:\kick.wav" the folder part "C:" has no
  // separator, so folder_cut is -1 and the whole of "C:" is shown.
  return {path.mid(cut + 1), folder.mid(folder_cut + 1)};
}

// Hiding an empty note keeps it from leaving a blank gap in the column layout.
void show_note(QLabel* note, const QString& text) {
  note->setText(text);
  note->setVisible(!text.isEmpty());
}

}  // namespace

// Requires _details to hold a value, because it reads _details->contents without a check; _fill
// calls it only after its own early return.
void DetailsPanel::_fill_plugins() {
  plugins->clear();
  const std::optional<ContentsRow>& contents = _details->contents;
  std::vector<PluginRow> rows;
  // The rows are copied, so sorting them leaves the stored details in catalogue order.
  if (contents) rows = contents->plugins;
  // The sort is stable, so the catalogue order is kept within each state.
  std::stable_sort(rows.begin(), rows.end(), [](const PluginRow& a, const PluginRow& b) {
    return plugin_rank(a.state) < plugin_rank(b.state);
  });
  // The count is appended only when the list has rows, as in "PLUGINS · 3".
  plugins_heading->setText(_tr(QStringLiteral("Plugins"), {}).toUpper() +
                           (rows.empty() ? QString() : QStringLiteral(" · %1").arg(rows.size())));
  const int missing = contents ? contents->missing_plugins() : 0;
  plugins_missing->setText(missing > 0 ? missing_summary(missing, 0, _tr) : QString());
  plugins_missing->setVisible(missing > 0);
  show_note(plugins_note, plugins_note_text());
  for (const PluginRow& plugin : rows) {
    auto* item = new QTreeWidgetItem({plugin.name, plugin.vendor, plugin.format,
                                      QString::number(plugin.instances),
                                      plugin_state_text(plugin.state, _tr)});
    // The name goes into UserRole so the click handler in _build can emit it whatever column was
    // clicked.
    item->setData(0, Qt::UserRole, plugin.name);
    item->setForeground(4, state_color(plugin_rank(plugin.state)));
    item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    const QString tip = _tr(QStringLiteral("Click to show the projects that use {name}"),
                            {{QStringLiteral("name"), plugin.name}});
    // Every column gets the same tooltip, so it appears wherever the row is hovered.
    for (int column = 0; column < 5; ++column)
      item->setToolTip(column, tip);
    plugins->addTopLevelItem(item);
  }
  // An empty list is hidden, and the note above it says why it is empty.
  plugins->setVisible(!rows.empty());
}

// Has the same precondition as _fill_plugins: _details must hold a value.
void DetailsPanel::_fill_samples() {
  samples->clear();
  const std::optional<ContentsRow>& contents = _details->contents;
  std::vector<SampleRow> rows;
  if (contents) rows = contents->samples;
  std::stable_sort(rows.begin(), rows.end(), [](const SampleRow& a, const SampleRow& b) {
    return sample_rank(a.state) < sample_rank(b.state);
  });
  samples_heading->setText(_tr(QStringLiteral("Samples"), {}).toUpper() +
                           (rows.empty() ? QString() : QStringLiteral(" · %1").arg(rows.size())));
  const int missing = contents ? contents->missing_samples() : 0;
  samples_missing->setText(missing > 0 ? missing_summary(0, missing, _tr) : QString());
  samples_missing->setVisible(missing > 0);
  show_note(samples_note, samples_note_text());
  for (const SampleRow& sample : rows) {
    // Where it was found, or where the project looks for it.
    const QString full = sample.resolved_path.isEmpty() ? sample.stored_path : sample.resolved_path;
    const auto [file, folder] = file_and_folder(full);
    auto* item = new QTreeWidgetItem({file, folder, sample_state_text(sample.state, _tr)});
    item->setForeground(2, state_color(sample_rank(sample.state)));
    QString tip = full;
    // The stored path is added only when the resolved path was used and differs from it.
    if (sample.stored_path != full)
      tip += u'\n' + _tr(QStringLiteral("Stored in the project as {path}"),
                         {{QStringLiteral("path"), sample.stored_path}});
    for (int column = 0; column < 3; ++column)
      item->setToolTip(column, tip);
    samples->addTopLevelItem(item);
  }
  samples->setVisible(!rows.empty());
}

// Yields an empty note when no project is shown.
QString DetailsPanel::plugins_note_text() const {
  return _details ? tracknook::plugins_note(*_details, _tr) : QString();
}

QString DetailsPanel::samples_note_text() const {
  return _details ? tracknook::samples_note(*_details, _tr) : QString();
}

}  // namespace tracknook
