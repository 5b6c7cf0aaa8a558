// The project table: filling it from the catalogue, the search and quick filters, sorting, the
// footer count and the empty-state overlay.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTableWidgetItem>
#include <exception>
#include <string>
#include <vector>

#include "core/database/catalogue.h"
#include "core/database/option_labels.h"
#include "core/database/project_details.h"
#include "core/database/project_rows.h"
#include "core/daw_registry.h"
#include "core/status_line.h"
#include "ui/main_window/project_item.h"
#include "ui/main_window/tracknook_window.h"
#include "ui/widgets/marquee_table_widget.h"

namespace tracknook {

namespace {

// The column that a quick-selector kind filters.
catalogue::QuickFilter filter_for_kind(const QString& kind) {
  // Maps "daw" and "type" to their filters. Any other kind, including "status" or an unknown
  // string, falls back to the status filter.
  if (kind == u"daw") return catalogue::QuickFilter::daw;
  if (kind == u"type") return catalogue::QuickFilter::context;
  return catalogue::QuickFilter::status;
}

// Every cell carries its project's path, so any cell of a row gives the project through
// Qt::UserRole. Cells are read-only unless `editable` is set; RowFiller sets it only for BPM and
// Key.
QTableWidgetItem* make_item(const QString& text, const QString& path, bool editable = false,
                            SortKind sort_kind = SortKind::natural) {
  auto* item = new ProjectItem(text, path, sort_kind);
  if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

// Takes the text after the last slash or backslash, whichever comes later. With neither, both
// searches give -1, so the cut is 0 and the whole string is kept: "C:\mix/take.wav" gives
// "take.wav", and "take.wav" stays "take.wav".
QString base_name(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.mid(cut + 1);
}

QString beta_tooltip(const DawDefinition& definition) {
  return definition.display_name + QStringLiteral(" (Beta)");
}

// Turns the catalogue's rows into table cells.
class RowFiller {
 public:
  // A new filler is made for each refresh, so its caches of names, tooltips and translated labels
  // last for one refresh only.
  explicit RowFiller(TrackNookWindow& window) : window_(window) {}

  // Fills one row by column constant, so the order of the setItem calls does not matter.
  void operator()(int row, const catalogue::ProjectRow& project) {
    using W = TrackNookWindow;
    QTableWidget* table = window_.table;
    const QString& path = project.path;

    // The star cells sort as text. FAVORITE_ROLE keeps the 0 or 1 that a click on the cell reads
    // in order to toggle it.
    const int flag = project.favorite;
    auto* favorite = make_item(flag ? favorite_on_ : favorite_off_, path, false, SortKind::text);
    favorite->setTextAlignment(Qt::AlignCenter);
    favorite->setData(W::FAVORITE_ROLE, flag);
    table->setItem(row, W::COL_FAVORITE, favorite);
    // The DAW's name in full; a format in beta says so in its tooltip, not in the cell.
    auto* daw = make_item(daw_name(project.daw), path);
    if (const QString tip = daw_tooltip(project.daw); !tip.isEmpty()) daw->setToolTip(tip);
    table->setItem(row, W::COL_DAW, daw);
    auto* name = make_item(project.name, path);
    // Only a project with at least one missing plugin or sample gets MISSING_ROLE and a tooltip.
    // For example, 2 plugins and 1 sample store 3; 0 and 0 leave the cell plain.
    if (const int missing = project.missing_plugins + project.missing_samples; missing > 0) {
      name->setData(W::MISSING_ROLE, missing);
      name->setToolTip(missing_text(project.missing_plugins, project.missing_samples));
    }
    table->setItem(row, W::COL_NAME, name);
    table->setItem(row, W::COL_FOLDER, make_item(project.parent, path));

    auto* bpm = make_item(project.bpm, path, true, SortKind::number);
    auto* key = make_item(project.key_sig, path, true);
    const QString& analyzed_audio = project.analyzed_audio;
    // Stays empty when no audio was analysed, and value_tooltip then has no file name to show.
    const QString audio_name = analyzed_audio.isEmpty() ? QString() : base_name(analyzed_audio);
    // BPM and Key get their tooltips from the same rules: placeholder, Err with its reason, or the
    // audio's file name.
    for (QTableWidgetItem* cell : {bpm, key})
      cell->setToolTip(window_.value_tooltip(cell->text(), audio_name, project.analysis_error));
    table->setItem(row, W::COL_BPM, bpm);
    table->setItem(row, W::COL_KEY, key);
    table->setItem(row, W::COL_YEAR, make_item(project.year, path, false, SortKind::number));

    // The cell shows the translated label, but STORED_LABEL_ROLE keeps the stored one. The value
    // menu compares and checks entries against the stored label.
    const QString& tag = project.tag;
    auto* status = make_item(label_text(tag), path);
    status->setData(W::STORED_LABEL_ROLE, tag);
    table->setItem(row, W::COL_STATUS, status);
    const QString& project_type = project.project_type;
    auto* context = make_item(label_text(project_type), path);
    context->setData(W::STORED_LABEL_ROLE, project_type);
    table->setItem(row, W::COL_CONTEXT, context);

    table->setItem(row, W::COL_MODIFIED, make_item(project.modified, path, false, SortKind::text));
  }

 private:
  // Many rows share a DAW, status or context: each is looked up once per refresh.
  QString daw_name(const QString& key) {
    // An unknown key is shown as the key itself. The loop does not break, so if two definitions
    // share a key, the later display name wins.
    auto found = daw_names_.constFind(key);
    if (found == daw_names_.constEnd()) {
      QString name = key;
      for (const DawDefinition& definition : DAW_REGISTRY)
        if (definition.key == key) name = definition.display_name;
      found = daw_names_.insert(key, name);
    }
    return *found;
  }
  // Formats that are not in beta cache an empty tooltip, so the registry is still scanned only
  // once per key.
  QString daw_tooltip(const QString& key) {
    auto found = daw_tooltips_.constFind(key);
    if (found == daw_tooltips_.constEnd()) {
      QString tip;
      for (const DawDefinition& definition : DAW_REGISTRY)
        if (definition.key == key && definition.support_status == BETA)
          tip = window_.tr_(QStringLiteral("{daw} (Beta): projects are listed; audio analysis "
                                           "uses only clearly matched exports."),
                            {{QStringLiteral("daw"), definition.display_name}});
      found = daw_tooltips_.insert(key, tip);
    }
    return *found;
  }
  QString missing_text(int plugins, int samples) {
    return missing_summary(plugins, samples,
                           [this](const QString& text, const QVariantMap& values) {
                             return window_.tr_(text, values);
                           });
  }
  // Each distinct label is translated once per refresh, and an empty label is cached like any
  // other.
  QString label_text(const QString& label) {
    auto found = label_texts_.constFind(label);
    if (found == label_texts_.constEnd()) found = label_texts_.insert(label, window_.tr_(label));
    return *found;
  }

  TrackNookWindow& window_;
  QHash<QString, QString> daw_names_;
  QHash<QString, QString> daw_tooltips_;
  QHash<QString, QString> label_texts_;
  const QString favorite_on_ = QStringLiteral("★");
  const QString favorite_off_ = QStringLiteral("☆");
};

}  // namespace

// Rebuilds every row from the catalogue. The DAW selector is filled again first because the DAWs
// in use may have changed since the last refresh.
void TrackNookWindow::refresh_table() {
  if (quick_selector_kind == u"daw") _populate_quick_selector();

  // blockSignals returns the earlier state. That state is restored at the end, so a caller that
  // had already blocked signals keeps them blocked.
  const bool signals_were_blocked = table->blockSignals(true);
  // With sorting on, QTableWidget would move rows as cells are set, and the running `filled` index
  // would stop matching the row being filled.
  table->setSortingEnabled(false);
  table->setRowCount(0);

  const QString term = search_input->text();
  const QString quick_filter = _current_quick_filter();
  // "All" is the value _current_quick_filter gives when no quick filter applies; only other values
  // reach the catalogue's filter.
  const bool filtered = quick_filter != u"All";

  int shown = 0;
  int total = 0;
  int filled = 0;
  QHash<QString, int> daw_counts;
  try {
    catalogue::ProjectFilter filter;
    filter.search_term = term;
    // Hands the catalogue the same label translation the table uses for its cells.
    filter.label_text = [this](const QString& label) { return tr_(label); };
    if (filtered) {
      filter.quick = filter_for_kind(quick_selector_kind);
      filter.quick_value = quick_filter;
    }
    filter.favorites_only = favorites_button->isChecked();
    // Emplaced once the counts arrive. It releases the model's notifications when the try block
    // ends, whether reading finished or threw.
    std::optional<QSignalBlocker> model_blocker;
    RowFiller fill_row(*this);
    catalogue::read_project_rows(
        get_db_path(config), filter,
        [&](const catalogue::ProjectCounts& counts) {
          total = counts.total;
          daw_counts = counts.per_daw;
          // The whole catalogue bounds the result; the rows left over are removed at the end.
          table->setRowCount(total);
          // Cells are placed with the model's notifications held back: the view already knows
          // the row count, and the sort at the end lays the rows out and repaints them.
          model_blocker.emplace(table->model());
        },
        [&](const catalogue::ProjectRow& project) {
          // Grows the table one row at a time if more rows arrive than the counted total.
          if (filled == table->rowCount()) table->setRowCount(filled + 1);
          fill_row(filled++, project);
        });
    // Reached only when reading finished. After an exception, the rows already filled stay in
    // place.
    shown = filled;
  } catch (const std::exception& error) {
    print_status_line(QStringLiteral("[!] Table Refresh Error: ") +
                      QString::fromUtf8(error.what()));
  }
  // Drops the rows the filter did not fill. For example, a total of 500 with 42 matches removes
  // 458 empty rows.
  table->setRowCount(filled);
  // A repaint is needed because the model's notifications were held back while the cells were
  // placed.
  table->viewport()->update();

  _update_project_count(shown, total, daw_counts);
  _update_empty_state(total);
  // Turning sorting on sorts once by the header's indicator, which always holds the sort state.
  table->horizontalHeader()->setSortIndicator(_sort_column, _sort_order);
  table->setSortingEnabled(true);
  table->blockSignals(signals_were_blocked);
}

// Gives "All" when the combo has no current item (index -1) or when its item carries no data.
QString TrackNookWindow::_current_quick_filter() const {
  const QVariant data = status_combo->currentData();
  return status_combo->currentIndex() < 0 || !data.isValid() ? QStringLiteral("All")
                                                             : data.toString();
}

// A column clicked for the first time is sorted descending, overriding the header's own choice. A
// second click on the same column keeps whatever order the header now shows. Either way,
// _sort_column and _sort_order mirror the indicator that refresh_table puts back.
void TrackNookWindow::on_sort_column_clicked(int column) {
  QHeaderView* header = table->horizontalHeader();
  if (column != _sort_column) {
    _sort_column = column;
    _sort_order = Qt::DescendingOrder;
    header->setSortIndicator(column, _sort_order);
    table->sortItems(column, _sort_order);
  } else {
    _sort_order = header->sortIndicatorOrder();
  }
}

// Rebuilds the combo and reselects by stored value rather than by index. A value that is gone,
// such as a DAW no longer in the catalogue, falls back to "All" at index 0. Signals are blocked so
// that clearing and refilling do not reach any handler connected to the combo.
void TrackNookWindow::_populate_quick_selector(const std::optional<QString>& selected_value) {
  const QString to_select = selected_value.value_or(_current_quick_filter());

  const bool signals_were_blocked = status_combo->blockSignals(true);
  status_combo->clear();
  status_combo->addItem(tr_(QStringLiteral("All")), QStringLiteral("All"));
  try {
    if (quick_selector_kind == u"daw") {
      // Only DAWs present in the catalogue are offered, in registry order. A key that is in use
      // but not in the registry is left out.
      const QSet<QString> keys = catalogue::daw_keys_in_use(get_db_path(config));
      for (const DawDefinition& definition : DAW_REGISTRY)
        if (keys.contains(definition.key)) {
          status_combo->addItem(definition.display_name, definition.key);
          if (definition.support_status == BETA)
            status_combo->setItemData(status_combo->count() - 1, beta_tooltip(definition),
                                      Qt::ToolTipRole);
        }
    } else {
      // The item text is translated, while the item data keeps the stored label that the filter
      // and findData match against.
      for (const QString& label : get_option_labels(config, quick_selector_kind))
        status_combo->addItem(tr_(label), label);
    }
  } catch (const std::exception& error) {
    print_status_line(QStringLiteral("[!] Table Refresh Error: ") +
                      QString::fromUtf8(error.what()));
  }
  const int index = status_combo->findData(to_select, Qt::UserRole, Qt::MatchExactly);
  status_combo->setCurrentIndex(index >= 0 ? index : 0);
  status_combo->blockSignals(signals_were_blocked);
  _size_quick_selector();
}

// Equal counts give, for example, "500 Projects"; 42 of 500 gives "42 shown · 500 total". The
// tooltip lists each registry DAW with a count above zero, in registry order, joined by " · ".
void TrackNookWindow::_update_project_count(int shown, int total,
                                            const QHash<QString, int>& daw_counts) {
  if (shown == total)
    project_count_label->setText(
        tr_(QStringLiteral("{total} Projects"), {{QStringLiteral("total"), total}}));
  else
    project_count_label->setText(
        tr_(QStringLiteral("{shown} shown · {total} total"),
            {{QStringLiteral("shown"), shown}, {QStringLiteral("total"), total}}));
  QStringList pieces;
  for (const DawDefinition& definition : DAW_REGISTRY) {
    const int count = daw_counts.value(definition.key, 0);
    if (count > 0) pieces << definition.display_name + u' ' + QString::number(count);
  }
  project_count_label->setToolTip(pieces.join(QStringLiteral(" · ")));
}

// `total` counts the whole catalogue, so the overlay appears only when the catalogue is empty. A
// filter that matches nothing leaves it hidden.
void TrackNookWindow::_update_empty_state(int total) {
  if (total == 0) {
    _position_empty_state();
    empty_state_widget->show();
    // Raised so that the overlay is drawn above the table.
    empty_state_widget->raise();
  } else {
    empty_state_widget->hide();
  }
}

// Centres the 340 by 108 overlay in the viewport, clamped at 0. A viewport 300 wide gives (300 -
// 340) / 2 = -20, so the overlay sits at x = 0.
void TrackNookWindow::_position_empty_state() {
  const QSize viewport = table->viewport()->size();
  empty_state_widget->move(std::max(0, (viewport.width() - 340) / 2),
                           std::max(0, (viewport.height() - 108) / 2));
}

// A placeholder explains itself; "Err" says why; a value names the audio it was read from.
QString TrackNookWindow::value_tooltip(const QString& value, const QString& audio_name,
                                       const QString& error) const {
  // "-" explains itself. Any value other than "Err" gets the audio's file name, which may be
  // empty. "Err" gets the failure text plus a reason line and a file line, each only when present.
  if (value == u"-")
    return tr_(
        QStringLiteral("Not analysed yet, or no exported audio was found beside "
                       "the project. Click Analyze Audio, or type a value."));
  if (value != u"Err") return audio_name;
  QString tip = tr_(QStringLiteral("The last analysis of this project failed."));
  // The reason is the analysis's own words (a decoder's message, a signal), kept as they are.
  if (!error.isEmpty())
    tip += u'\n' + tr_(QStringLiteral("Why: {reason}"), {{QStringLiteral("reason"), error}});
  if (!audio_name.isEmpty())
    tip += u'\n' + tr_(QStringLiteral("Audio: {file}"), {{QStringLiteral("file"), audio_name}});
  return tip;
}

}  // namespace tracknook
