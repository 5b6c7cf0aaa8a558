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
#include "core/database/connection.h"
#include "core/database/option_labels.h"
#include "core/daw_registry.h"
#include "core/search_text.h"
#include "core/status_line.h"
#include "ui/main_window/project_item.h"
#include "ui/main_window/tracknook_window.h"
#include "ui/widgets/marquee_table_widget.h"

namespace tracknook {

namespace {

// Texts that many rows share (DAW keys, labels, years, BPM and key values, folder names) are
// converted once per refresh and then shared by every cell that shows them.
class SharedTexts {
 public:
  QString get(SQLite::Statement& statement, int index) {
    const SQLite::Column column = statement.getColumn(index);
    const auto* bytes = static_cast<const char*>(column.getBlob());
    const int size = column.getBytes();
    const QByteArray key = QByteArray::fromRawData(bytes ? bytes : "", size);
    auto found = texts_.constFind(key);
    if (found == texts_.constEnd())
      found = texts_.insert(QByteArray(key.constData(), size), QString::fromUtf8(key));
    return *found;
  }

 private:
  QHash<QByteArray, QString> texts_;
};

// The first 16 characters of the local date-time text: year-month-day hours:minutes.
QString minute_text(SQLite::Statement& statement, int index) {
  const SQLite::Column column = statement.getColumn(index);
  const auto* bytes = static_cast<const char*>(column.getBlob());
  return bytes ? QString::fromUtf8(bytes, std::min(column.getBytes(), 16)) : QString();
}

// Builds the table query. Only fixed text goes into the SQL (filter_column is one of the fixed
// names below, or null for no filter); the filter value is returned as a parameter to bind. The
// search is applied to the rows read: SQLite folds the case of ASCII letters only.
std::pair<std::string, std::vector<QString>> project_query(const char* filter_column,
                                                           const QString& filter_value,
                                                           bool favorites_only) {
  std::string sql =
      "SELECT favorite, daw, name, parent, bpm, key_sig, year, tag, project_type, "
      "datetime(mtime, 'unixepoch', 'localtime'), path, analyzed_audio, notes FROM projects";
  std::vector<std::string> conditions;
  std::vector<QString> parameters;
  if (filter_column) {
    conditions.push_back(std::string(filter_column) + " = ?");
    parameters.push_back(filter_value);
  }
  if (favorites_only) conditions.push_back("favorite = 1");
  for (std::size_t i = 0; i < conditions.size(); ++i)
    sql += (i == 0 ? " WHERE " : " AND ") + conditions[i];
  sql += " ORDER BY mtime DESC";
  return {sql, parameters};
}

// The projects column that a quick-selector kind filters.
const char* filter_column_for_kind(const QString& kind) {
  if (kind == u"daw") return "daw";
  if (kind == u"type") return "project_type";
  return "tag";
}

QTableWidgetItem* make_item(const QString& text, const QString& path, bool editable = false,
                            SortKind sort_kind = SortKind::natural) {
  auto* item = new ProjectItem(text, path, sort_kind);
  if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

QString base_name(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.mid(cut + 1);
}

QString beta_tooltip(const DawDefinition& definition) {
  return definition.display_name + QStringLiteral(" (Beta)");
}

// Turns query rows (in the query's column order: favorite, daw, name, parent, bpm, key_sig, year,
// tag, project_type, local modification time, path, analyzed_audio) into table cells.
class RowFiller {
 public:
  explicit RowFiller(TrackNookWindow& window) : window_(window) {}

  // The texts the search looks in: what the row shows, the stored labels and the notes.
  QStringList search_texts(SQLite::Statement& query) {
    const QString tag = shared_.get(query, 7);
    const QString project_type = shared_.get(query, 8);
    return {column_text(query, 2), shared_.get(query, 3),    daw_name(shared_.get(query, 1)),
            shared_.get(query, 4), shared_.get(query, 5),    shared_.get(query, 6),
            label_text(tag),       label_text(project_type), tag,
            project_type,          column_text(query, 12)};
  }

  void operator()(int row, SQLite::Statement& query) {
    using W = TrackNookWindow;
    QTableWidget* table = window_.table;
    const QString path = column_text(query, 10);

    const int flag = query.getColumn(0).getInt() != 0 ? 1 : 0;
    auto* favorite = make_item(flag ? favorite_on_ : favorite_off_, path, false, SortKind::text);
    favorite->setTextAlignment(Qt::AlignCenter);
    favorite->setData(W::FAVORITE_ROLE, flag);
    table->setItem(row, W::COL_FAVORITE, favorite);
    // The DAW's name in full; a format in beta says so in its tooltip, not in the cell.
    const QString daw_key = shared_.get(query, 1);
    auto* daw = make_item(daw_name(daw_key), path);
    if (const QString tip = daw_tooltip(daw_key); !tip.isEmpty()) daw->setToolTip(tip);
    table->setItem(row, W::COL_DAW, daw);
    table->setItem(row, W::COL_NAME, make_item(column_text(query, 2), path));
    table->setItem(row, W::COL_FOLDER, make_item(shared_.get(query, 3), path));

    auto* bpm = make_item(shared_.get(query, 4), path, true, SortKind::number);
    auto* key = make_item(shared_.get(query, 5), path, true);
    const QString analyzed_audio = column_text(query, 11);
    const QString audio_name = analyzed_audio.isEmpty() ? QString() : base_name(analyzed_audio);
    for (QTableWidgetItem* cell : {bpm, key})
      cell->setToolTip(value_tooltip(cell->text(), audio_name));
    table->setItem(row, W::COL_BPM, bpm);
    table->setItem(row, W::COL_KEY, key);
    table->setItem(row, W::COL_YEAR,
                   make_item(shared_.get(query, 6), path, false, SortKind::number));

    const QString tag = shared_.get(query, 7);
    auto* status = make_item(label_text(tag), path);
    status->setData(W::STORED_LABEL_ROLE, tag);
    table->setItem(row, W::COL_STATUS, status);
    const QString project_type = shared_.get(query, 8);
    auto* context = make_item(label_text(project_type), path);
    context->setData(W::STORED_LABEL_ROLE, project_type);
    table->setItem(row, W::COL_CONTEXT, context);

    table->setItem(row, W::COL_MODIFIED,
                   make_item(minute_text(query, 9), path, false, SortKind::text));
  }

 private:
  // Many rows share a DAW, status or context: each is looked up once per refresh.
  QString daw_name(const QString& key) {
    auto found = daw_names_.constFind(key);
    if (found == daw_names_.constEnd()) {
      QString name = key;
      for (const DawDefinition& definition : DAW_REGISTRY)
        if (definition.key == key) name = definition.display_name;
      found = daw_names_.insert(key, name);
    }
    return *found;
  }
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
  QString label_text(const QString& label) {
    auto found = label_texts_.constFind(label);
    if (found == label_texts_.constEnd()) found = label_texts_.insert(label, window_.tr_(label));
    return *found;
  }

  // A placeholder explains itself; a value names the audio it was read from.
  QString value_tooltip(const QString& value, const QString& audio_name) {
    if (value == u"-")
      return window_.tr_(
          QStringLiteral("Not analysed yet, or no exported audio was found beside "
                         "the project. Click Analyze Audio, or type a value."));
    if (value == u"Err") {
      const QString failed =
          window_.tr_(QStringLiteral("The last analysis of this project failed."));
      if (audio_name.isEmpty()) return failed;
      return failed + u'\n' +
             window_.tr_(QStringLiteral("Audio: {file}"), {{QStringLiteral("file"), audio_name}});
    }
    return audio_name;
  }

  TrackNookWindow& window_;
  SharedTexts shared_;
  QHash<QString, QString> daw_names_;
  QHash<QString, QString> daw_tooltips_;
  QHash<QString, QString> label_texts_;
  const QString favorite_on_ = QStringLiteral("★");
  const QString favorite_off_ = QStringLiteral("☆");
};

}  // namespace

void TrackNookWindow::refresh_table() {
  if (quick_selector_kind == u"daw") _populate_quick_selector();

  const bool signals_were_blocked = table->blockSignals(true);
  table->setSortingEnabled(false);
  table->setRowCount(0);

  const SearchTerm search(search_input->text());
  const QString quick_filter = _current_quick_filter();
  const bool filtered = quick_filter != u"All";

  int shown = 0;
  int total = 0;
  int filled = 0;
  QHash<QString, int> daw_counts;
  try {
    // Named members rather than a structured binding: clang before 16 cannot capture those.
    const auto query_and_parameters =
        project_query(filtered ? filter_column_for_kind(quick_selector_kind) : nullptr,
                      quick_filter, favorites_button->isChecked());
    const std::string& sql = query_and_parameters.first;
    const std::vector<QString>& parameters = query_and_parameters.second;
    open_db(get_db_path(config), [&](Connection& conn) {
      SQLite::Statement count = conn.prepare("SELECT COUNT(*) FROM projects");
      if (count.executeStep()) total = count.getColumn(0).getInt();
      SQLite::Statement per_daw = conn.prepare("SELECT daw, COUNT(*) FROM projects GROUP BY daw");
      while (per_daw.executeStep())
        daw_counts.insert(column_text(per_daw, 0), per_daw.getColumn(1).getInt());

      SQLite::Statement query = conn.prepare(sql);
      int index = 1;
      for (const QString& parameter : parameters)
        query.bind(index++, parameter.toStdString());
      // The whole catalogue bounds the result; the rows left over are removed at the end.
      table->setRowCount(total);
      // Cells are placed with the model's notifications held back: the view already knows the
      // row count, and the sort at the end lays the rows out and repaints them.
      const QSignalBlocker model_blocker(table->model());
      RowFiller fill_row(*this);
      while (query.executeStep()) {
        if (!search.is_empty() && !search.matches(fill_row.search_texts(query))) continue;
        if (filled == table->rowCount()) table->setRowCount(filled + 1);
        fill_row(filled++, query);
      }
      shown = filled;
    });
  } catch (const std::exception& error) {
    print_status_line(QStringLiteral("[!] Table Refresh Error: ") +
                      QString::fromUtf8(error.what()));
  }
  table->setRowCount(filled);
  table->viewport()->update();

  _update_project_count(shown, total, daw_counts);
  _update_empty_state(total);
  // Turning sorting on sorts once by the header's indicator, which always holds the sort state.
  table->horizontalHeader()->setSortIndicator(_sort_column, _sort_order);
  table->setSortingEnabled(true);
  table->blockSignals(signals_were_blocked);
}

QString TrackNookWindow::_current_quick_filter() const {
  const QVariant data = status_combo->currentData();
  return status_combo->currentIndex() < 0 || !data.isValid() ? QStringLiteral("All")
                                                             : data.toString();
}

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

void TrackNookWindow::_populate_quick_selector(const std::optional<QString>& selected_value) {
  const QString to_select = selected_value.value_or(_current_quick_filter());

  const bool signals_were_blocked = status_combo->blockSignals(true);
  status_combo->clear();
  status_combo->addItem(tr_(QStringLiteral("All")), QStringLiteral("All"));
  try {
    if (quick_selector_kind == u"daw") {
      QSet<QString> keys;
      open_db(get_db_path(config), [&](Connection& conn) {
        SQLite::Statement query = conn.prepare(
            "SELECT DISTINCT daw FROM projects "
            "WHERE daw IS NOT NULL AND TRIM(daw) NOT IN ('', '-')");
        while (query.executeStep())
          keys.insert(column_text(query, 0));
      });
      for (const DawDefinition& definition : DAW_REGISTRY)
        if (keys.contains(definition.key)) {
          status_combo->addItem(definition.display_name, definition.key);
          if (definition.support_status == BETA)
            status_combo->setItemData(status_combo->count() - 1, beta_tooltip(definition),
                                      Qt::ToolTipRole);
        }
    } else {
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

void TrackNookWindow::_update_empty_state(int total) {
  if (total == 0) {
    _position_empty_state();
    empty_state_widget->show();
    empty_state_widget->raise();
  } else {
    empty_state_widget->hide();
  }
}

void TrackNookWindow::_position_empty_state() {
  const QSize viewport = table->viewport()->size();
  empty_state_widget->move(std::max(0, (viewport.width() - 340) / 2),
                           std::max(0, (viewport.height() - 108) / 2));
}

}  // namespace tracknook
