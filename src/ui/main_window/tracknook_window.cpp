// Frame and start-up: fields, the start-up order, the widget tree and the window's texts.
#include "ui/main_window/tracknook_window.h"

#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "audio/analyze_worker.h"
#include "core/database/catalogue.h"
#include "core/database/catalogue_backup.h"
#include "core/database/option_labels.h"
#include "core/database/resource_path.h"
#include "core/database/sync_worker.h"
#include "core/i18n.h"
#include "core/machine/machine_check_worker.h"
#include "core/sort_keys.h"
#include "core/status_line.h"
#include "core/updater/update_worker.h"
#include "core/version.h"
#include "ui/details/details_panel.h"
#include "ui/dialogs/folders_dialog.h"
#include "ui/platform/platform_tools.h"
#include "ui/preview/preview_strip.h"
#include "ui/qt_translations.h"
#include "ui/ui_styles.h"
#include "ui/widgets/footer_icon_button.h"
#include "ui/widgets/hover_marquee_delegate.h"
#include "ui/widgets/marquee_table_widget.h"
#include "ui/widgets/sync_button.h"
#include "ui/widgets/value_edit_delegate.h"

namespace tracknook {

namespace {

// The popup style for the quick selector. combobox-popup: 0 makes the combo show a plain list
// popup, so the QListView set up in _build_controls_row takes the QListView rules written here.
const char* const STATUS_COMBO_STYLE =
    "QComboBox { combobox-popup: 0; }\n"
    "QListView { background-color: #2c2c2e; color: white; border: 1px solid #3a3a3c; "
    "padding: 4px; outline: none; }\n"
    "QListView::item { min-height: 26px; padding: 2px 10px; border-radius: 4px; }\n"
    "QListView::item:selected { background-color: #0a84ff; color: white; }";

// One initial width per column, in column order. The Name column's 0 is never applied, because
// that column stretches, but it is still copied into _preferred_widths. The array is sized by
// COLUMN_COUNT, so an added column needs its own entry here; a missing entry would be zero.
const int COLUMN_WIDTHS[TrackNookWindow::COLUMN_COUNT] = {44, 92, 0, 135, 64, 68, 64, 96, 86, 148};

}  // namespace

TrackNookWindow::TrackNookWindow(const AppConfig& app_config, QWidget* parent)
    : QMainWindow(parent), config(app_config) {
  open_download_page = open_url;
  // Until the user picks a language, it follows the system's: Chinese for any zh_* locale.
  const QString stored_language = QSettings(SETTINGS_ORGANIZATION, config.ui_settings_key)
                                      .value(QStringLiteral("language"), system_language())
                                      .toString();
  // Any stored value other than "zh" becomes "en", so only these two codes ever reach translate().
  // For example, a stored "fr" gives "en".
  language = stored_language == u"zh" ? QStringLiteral("zh") : QStringLiteral("en");

  setWindowTitle(config.app_name);
  // Small enough for a 1366x768 laptop at 125 % and a 1400x900 screen at 150 %; the controls wrap
  // and the less important columns narrow to fit (window_layout.cpp).
  setMinimumSize(MINIMUM_WIDTH, MINIMUM_HEIGHT);
  // Never larger than the screen: 1100x600 at 150 % is wider than a 1400x900 display.
  QSize initial(DEFAULT_WIDTH, DEFAULT_HEIGHT);
  // The default size is first clipped to the screen's available area, then grown back to the
  // minimum size. On a screen smaller than the minimum, the window therefore opens at the minimum.
  if (const QScreen* current = screen())
    initial = initial.boundedTo(current->availableGeometry().size()).expandedTo(minimumSize());
  resize(initial);

  icon_path = resource_path(QStringLiteral("icon.png"));
  if (resource_available(icon_path)) setWindowIcon(QIcon(icon_path));

  setStyleSheet(MAIN_STYLESHEET);
  // The widget tree is built before the database is opened, because apply_language,
  // _restore_ui_state and refresh_table below all reach into these widgets.
  _build_ui();

  // The database is prepared before the backup thread and the preference read, which both use it.
  init_db(config);
  // The copy runs beside the start-up on its own connections; a failure is one line, never a
  // failed start.
  _backup_thread.reset(QThread::create([db_path = get_db_path(config)] {
    try {
      backup_catalogue_daily(db_path, QDate::currentDate());
    } catch (const std::exception& error) {
      print_status_line(QStringLiteral("[!] Backup Error: ") + QString::fromUtf8(error.what()));
    }
  }));
  _backup_thread->start();
  // A missing preference falls back to "status", so quick_selector_kind is always set before the
  // selector is filled.
  quick_selector_kind =
      get_app_preference(config, QStringLiteral("quick_selector"), QStringLiteral("status"))
          .value_or(QStringLiteral("status"));

  // The language is applied before the saved state and the first fill. It sets the collation
  // locale that name sorting uses, along with the header labels.
  apply_language();
  _restore_ui_state();
  refresh_table();

  // With a zero delay, the first sync starts only once the event loop runs, after the constructor
  // has returned.
  QTimer::singleShot(0, this, &TrackNookWindow::start_sync);
  // Stopped by a close request, so no check starts while the window finishes its work.
  _update_check_timer = new QTimer(this);
  _update_check_timer->setSingleShot(true);
  connect(_update_check_timer, &QTimer::timeout, this, [this] { _check_update(); });
  // The update check runs once, 2000 ms after construction, unless a close request stops the timer
  // first.
  _update_check_timer->start(2000);
}

TrackNookWindow::~TrackNookWindow() {
  // The close protocol waits for every worker; a window destroyed without it (a test, an
  // embedding program) must still never free a running thread.
  for (QThread* worker : _running_workers()) {
    worker->requestInterruption();
    // wait() blocks until the thread's run has returned, so no QThread object is freed while its
    // thread is still running.
    worker->wait();
  }
  // The backup thread is not among _running_workers, so it is waited for separately; the wait
  // returns at once if it has already ended.
  if (_backup_thread) _backup_thread->wait();
  _stop_machine_check();
  // The delegate is owned here, not by the table: detach it before the table goes.
  if (table) table->setItemDelegateForColumn(COL_NAME, nullptr);
}

// Every text the window shows passes through here with the current language.
QString TrackNookWindow::tr_(const QString& text, const QVariantMap& values) const {
  return translate(text, language, values);
}

TranslateFn TrackNookWindow::translator() const {
  // The returned function captures this and calls tr_, so it reads the language at each call; a
  // dialog holding it follows a later language switch. It must not be called after the window is
  // gone.
  return [this](const QString& text, const QVariantMap& values) { return tr_(text, values); };
}

// The order matters: the table must exist before _wrap_table_with_details wraps it. The wrapper's
// stretch factor of 1 gives the table area all spare height. The footer is built before it is
// added.
void TrackNookWindow::_build_ui() {
  auto* central = new QWidget(this);
  auto* root = new QVBoxLayout(central);
  root->setContentsMargins(18, 18, 18, 10);
  root->setSpacing(0);

  _build_title_row(root);
  root->addSpacing(14);
  _build_controls_row(root);
  root->addSpacing(10);
  _build_table();
  root->addWidget(_wrap_table_with_details(), 1);
  _build_preview(root);
  root->addSpacing(10);
  _build_footer();
  root->addWidget(footer_widget);
  setCentralWidget(central);

  _search_timer = new QTimer(this);
  _search_timer->setSingleShot(true);
  _search_timer->setInterval(300);
  // Each keystroke restarts the single-shot 300 ms timer. Typing "serum" quickly therefore
  // refreshes the table once, 300 ms after the last key.
  connect(search_input, &QLineEdit::textChanged, _search_timer, qOverload<>(&QTimer::start));
  connect(_search_timer, &QTimer::timeout, this, &TrackNookWindow::refresh_table);
  // The entry, not its shown text: two labels may read the same in a translation.
  connect(status_combo, &QComboBox::currentIndexChanged, this, &TrackNookWindow::refresh_table);
  connect(favorites_button, &QPushButton::toggled, this, &TrackNookWindow::on_favorites_toggled);
  connect(manage_button, &QPushButton::clicked, this, &TrackNookWindow::open_manage_folders);
  connect(sync_button, &QPushButton::clicked, this, &TrackNookWindow::start_sync);
  connect(empty_add_folder_button, &QPushButton::clicked, this,
          &TrackNookWindow::open_manage_folders);
  connect(translation_button, &QPushButton::clicked, this, &TrackNookWindow::toggle_language);
  connect(update_button, &QPushButton::clicked, this, &TrackNookWindow::_on_update_click);
  connect(export_button, &QPushButton::clicked, this, &TrackNookWindow::export_csv);
  connect(settings_button, &QPushButton::clicked, this, &TrackNookWindow::open_settings);
  connect(about_button, &QPushButton::clicked, this, &TrackNookWindow::show_about);

  // analyze_button exists only when audio analysis is enabled, so it may be null here.
  if (analyze_button)
    connect(analyze_button, &QPushButton::clicked, this,
            &TrackNookWindow::on_analyze_button_clicked);
}

void TrackNookWindow::_build_title_row(QVBoxLayout* root) {
  auto* title_row = new QHBoxLayout;
  title_row->setContentsMargins(0, 0, 0, 0);
  _title_row = title_row;
  auto* title_group = new QHBoxLayout;
  title_group->setSpacing(16);
  title_group->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  logo_label = new QLabel;
  if (QFileInfo::exists(icon_path)) {
    // The icon is scaled to fit 152x152 and marked with a device pixel ratio of 2.0. It therefore
    // takes up at most 76x76 logical pixels, which keeps it sharp on high-density screens.
    QPixmap logo =
        QPixmap(icon_path).scaled(152, 152, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    logo.setDevicePixelRatio(2.0);
    logo_label->setPixmap(logo);
  }
  title_group->addWidget(logo_label);

  auto* title_area = new QVBoxLayout;
  title_area->setSpacing(0);
  title_area->setContentsMargins(0, 0, 0, 0);
  title_area->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);

  auto* name_row = new QHBoxLayout;
  name_row->setSpacing(0);
  name_row->setContentsMargins(0, 0, 0, 0);
  name_row->setAlignment(Qt::AlignLeft);
  auto* title_bold = new QLabel(QStringLiteral("Track"));
  title_bold->setObjectName(QStringLiteral("mainTitleBold"));
  auto* title_light = new QLabel(QStringLiteral("Nook"));
  title_light->setObjectName(QStringLiteral("mainTitleLight"));
  for (QLabel* label : {title_bold, title_light}) {
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    name_row->addWidget(label);
  }
  // The badge is added only when the configuration provides an edition text; otherwise the name
  // row holds just the two title labels.
  if (!config.edition_badge.isEmpty()) {
    auto* badge = new QLabel(config.edition_badge);
    badge->setObjectName(QStringLiteral("editionBadge"));
    badge->setFixedHeight(14);
    badge->setAlignment(Qt::AlignCenter);
    name_row->addWidget(badge, 0, Qt::AlignVCenter);
  }
  name_row->addStretch();
  title_area->addLayout(name_row);

  auto* subtitle_block = new QVBoxLayout;
  subtitle_block->setSpacing(2);
  subtitle_block->setContentsMargins(2, 0, 0, 0);
  subtitle_block->setAlignment(Qt::AlignLeft);
  subtitle = new QLabel;
  subtitle->setObjectName(QStringLiteral("subTitle"));
  signature_label = new QLabel(QStringLiteral("by Quillory"));
  signature_label->setObjectName(QStringLiteral("signatureLabel"));
  subtitle_block->addWidget(subtitle);
  subtitle_block->addWidget(signature_label);
  title_area->addLayout(subtitle_block);

  title_group->addLayout(title_area);
  title_row->addLayout(title_group);
  title_row->addStretch();
  root->addLayout(title_row);
}

void TrackNookWindow::_build_controls_row(QVBoxLayout* root) {
  // A grid, so the buttons can move under the search field on a narrow window.
  auto* controls = new QGridLayout;
  controls->setHorizontalSpacing(8);
  controls->setVerticalSpacing(8);
  controls->setContentsMargins(0, 0, 0, 0);
  // Only column 0 stretches, so the search field takes whatever width the button group leaves.
  controls->setColumnStretch(0, 1);
  _controls_layout = controls;

  search_input = new QLineEdit;
  search_input->setObjectName(QStringLiteral("searchInput"));
  search_input->setMinimumWidth(160);
  search_input->setFixedHeight(30);
  search_input->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  search_input->setClearButtonEnabled(true);
  search_input->installEventFilter(this);  // Escape clears the search
  controls->addWidget(search_input, 0, 0);

  auto* right_group = new QHBoxLayout;
  right_group->setSpacing(8);
  right_group->setContentsMargins(0, 0, 0, 0);
  right_group->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // SetFixedSize holds the button group at its size hint, so a narrow window never squeezes the
  // buttons; the layout code moves the whole group instead.
  right_group->setSizeConstraint(QLayout::SetFixedSize);
  _toolbar_buttons = new QWidget;
  _toolbar_buttons->setLayout(right_group);

  quick_selector_label = new QLabel;
  quick_selector_label->setObjectName(QStringLiteral("quickSelectorLabel"));
  right_group->addWidget(quick_selector_label);

  status_combo = new QComboBox;
  status_combo->setObjectName(QStringLiteral("quickSelector"));
  // A QListView replaces the combo's default view, so the STATUS_COMBO_STYLE rules apply. Its 130
  // px minimum lets entries wider than the 110 px combo show in full.
  auto* popup = new QListView(status_combo);
  popup->setMinimumWidth(130);
  status_combo->setView(popup);
  status_combo->setFixedSize(110, 30);
  // Giving the label a buddy makes a mnemonic in its text move focus to the combo.
  quick_selector_label->setBuddy(status_combo);
  status_combo->setStyleSheet(QString::fromLatin1(STATUS_COMBO_STYLE));
  right_group->addWidget(status_combo);

  // This outline star is swapped for a filled one by update_favorites_button_text whenever the
  // button is checked.
  favorites_button = new QPushButton(QStringLiteral("☆"));
  favorites_button->setCheckable(true);
  favorites_button->setToolTip(QStringLiteral("Favorites Only"));
  favorites_button->setFixedSize(44, 30);
  favorites_button->setStyleSheet(
      QStringLiteral("QPushButton { padding: 0px; font-size: 15px; font-weight: 700; }"));
  right_group->addWidget(favorites_button);

  export_button = new QPushButton;
  export_button->setFixedWidth(108);
  right_group->addWidget(export_button);
  settings_button = new QPushButton;
  settings_button->setFixedWidth(94);
  right_group->addWidget(settings_button);
  manage_button = new QPushButton;
  manage_button->setFixedWidth(144);
  right_group->addWidget(manage_button);
  sync_button = new SyncButton;
  sync_button->setFixedWidth(86);
  right_group->addWidget(sync_button);
  if (config.enable_audio_analysis) {
    // analyze_button stays null when analysis is disabled. The height loop below, apply_language
    // and _build_ui all check it before use.
    analyze_button = new QPushButton;
    analyze_button->setObjectName(QStringLiteral("primaryButton"));
    analyze_button->setFixedWidth(130);
    right_group->addWidget(analyze_button);
  }

  // One height and one baseline for the whole row: the buttons' own height follows the face's
  // line height (30 or 31 px), the fields are fixed at 30.
  for (QPushButton* button : {export_button, settings_button, manage_button,
                              static_cast<QPushButton*>(sync_button), analyze_button})
    if (button) button->setFixedHeight(30);

  controls->addWidget(_toolbar_buttons, 0, 1, Qt::AlignRight);
  root->addLayout(controls);
}

void TrackNookWindow::_build_table() {
  // The table starts with no rows and COLUMN_COUNT columns, filled later by refresh_table.
  table = new MarqueeTableWidget(0, COLUMN_COUNT);
  table->verticalHeader()->setVisible(false);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSortingEnabled(true);
  table->setShowGrid(false);
  table->setAlternatingRowColors(true);
  table->setTextElideMode(Qt::ElideRight);
  table->setWordWrap(false);  // one line per cell, elided rather than wrapped
  // The Name delegate is owned by this window through a unique_ptr; the BPM and Key delegates are
  // parented to the table. That split is why the destructor detaches only the Name delegate.
  name_marquee_delegate = std::make_unique<HoverMarqueeDelegate>(table);
  // The delegate reads MISSING_ROLE from each Name item to decide on its marker.
  name_marquee_delegate->marker_role = MISSING_ROLE;
  table->setItemDelegateForColumn(COL_NAME, name_marquee_delegate.get());
  // The BPM and Key editors receive the translator, so their texts follow the window's language.
  table->setItemDelegateForColumn(
      COL_BPM, new ValueEditDelegate(ValueEditDelegate::Kind::bpm, translator(), table));
  table->setItemDelegateForColumn(
      COL_KEY, new ValueEditDelegate(ValueEditDelegate::Kind::key, translator(), table));

  QHeaderView* header = table->horizontalHeader();
  header->setSectionsMovable(true);
  // The Name column stretches to fill the remaining width; every other column starts at its
  // COLUMN_WIDTHS value.
  for (int column = 0; column < COLUMN_COUNT; ++column) {
    if (column == COL_NAME)
      header->setSectionResizeMode(column, QHeaderView::Stretch);
    else
      table->setColumnWidth(column, COLUMN_WIDTHS[column]);
  }
  // _preferred_widths gets one entry per column, Name's 0 included, so it can be indexed by column
  // number.
  for (int column = 0; column < COLUMN_COUNT; ++column)
    _preferred_widths << COLUMN_WIDTHS[column];
  // The indicator shows the initial _sort_column and _sort_order before any rows exist.
  header->setSortIndicator(_sort_column, _sort_order);
  table->setContextMenuPolicy(Qt::CustomContextMenu);

  connect(header, &QHeaderView::sectionClicked, this, &TrackNookWindow::on_sort_column_clicked);
  connect(header, &QHeaderView::sectionMoved, this, &TrackNookWindow::_on_table_section_moved);
  connect(table, &MarqueeTableWidget::resized, this, &TrackNookWindow::_position_empty_state);
  connect(table, &MarqueeTableWidget::resized, this, &TrackNookWindow::_fit_columns);
  connect(header, &QHeaderView::sectionResized, this, &TrackNookWindow::_on_column_resized);
  connect(table, &QWidget::customContextMenuRequested, this, &TrackNookWindow::show_context_menu);
  connect(table, &QTableWidget::itemClicked, this, &TrackNookWindow::on_item_click);
  connect(table, &QTableWidget::itemDoubleClicked, this, &TrackNookWindow::on_double_click);
  // Every itemChanged reaches update_cell_to_db, which writes only BPM and Key cells. Code that
  // sets those cells' text without meaning a write must block the table's signals, as
  // row_edits.cpp does.
  connect(table, &QTableWidget::itemChanged, this, &TrackNookWindow::update_cell_to_db);

  _build_empty_state();
}

void TrackNookWindow::_build_empty_state() {
  // Parented to the viewport, the empty-state box floats over the table's cell area. It stays
  // hidden until shown, and _position_empty_state places it again on each table resize.
  empty_state_widget = new QWidget(table->viewport());
  empty_state_widget->setObjectName(QStringLiteral("emptyState"));
  auto* layout = new QVBoxLayout(empty_state_widget);
  layout->setContentsMargins(18, 14, 18, 14);
  layout->setSpacing(6);
  empty_state_title = new QLabel;
  empty_state_title->setObjectName(QStringLiteral("emptyStateTitle"));
  empty_state_title->setAlignment(Qt::AlignCenter);
  empty_state_body = new QLabel;
  empty_state_body->setObjectName(QStringLiteral("emptyStateBody"));
  empty_state_body->setAlignment(Qt::AlignCenter);
  empty_add_folder_button = new QPushButton;
  empty_add_folder_button->setFixedWidth(112);
  layout->addWidget(empty_state_title);
  layout->addWidget(empty_state_body);
  layout->addWidget(empty_add_folder_button, 0, Qt::AlignHCenter);
  // The fixed size lets the box be centred without depending on its translated texts.
  empty_state_widget->setFixedSize(340, 108);
  empty_state_widget->hide();
}

void TrackNookWindow::_build_footer() {
  footer_widget = new QWidget;
  footer_widget->setFixedHeight(20);
  auto* footer = new QHBoxLayout(footer_widget);
  footer->setContentsMargins(0, 0, 0, 0);
  footer->setSpacing(6);

  // The version text is set once here and is not translated, so apply_language never touches it.
  version_label = new QLabel(QStringLiteral("V") + APP_VERSION);
  version_label->setObjectName(QStringLiteral("versionLabel"));
  version_label->setFixedHeight(20);
  version_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  footer->addWidget(version_label, 0, Qt::AlignVCenter);
  footer->addSpacing(8);

  translation_button =
      new FooterIconButton(QStringLiteral("translate.svg"), QStringLiteral("translationButton"));
  footer->addWidget(translation_button, 0, Qt::AlignVCenter);
  update_button = new FooterIconButton(QStringLiteral("update--circle-arrow-up.svg"),
                                       QStringLiteral("updateButton"));
  // This tooltip is set again in apply_language, which also switches it to the available version
  // once update information exists.
  update_button->setToolTip(tr_(QStringLiteral("Check for Updates")));
  footer->addWidget(update_button, 0, Qt::AlignVCenter);
  about_button = new QPushButton(tr_(QStringLiteral("About")));
  about_button->setObjectName(QStringLiteral("footerTextButton"));
  about_button->setFixedHeight(20);
  footer->addWidget(about_button, 0, Qt::AlignVCenter);
  footer->addStretch();

  // The background reading of contents, quietly: "Reading projects 12 / 340".
  contents_progress_label = new QLabel;
  contents_progress_label->setObjectName(QStringLiteral("contentsProgressLabel"));
  contents_progress_label->setFixedHeight(20);
  contents_progress_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The label stays hidden until a background reading of contents reports progress.
  contents_progress_label->hide();
  footer->addWidget(contents_progress_label, 0, Qt::AlignVCenter);
  footer->addSpacing(10);

  // A batch's progress where it has room, "12 / 151" on a bar beside the count.
  analysis_progress_bar = new QProgressBar;
  analysis_progress_bar->setObjectName(QStringLiteral("analysisProgress"));
  analysis_progress_bar->setFixedSize(180, 16);
  analysis_progress_bar->setTextVisible(true);
  analysis_progress_bar->setAlignment(Qt::AlignCenter);
  // The bar stays hidden until an analysis batch runs.
  analysis_progress_bar->hide();
  footer->addWidget(analysis_progress_bar, 0, Qt::AlignVCenter);
  footer->addSpacing(10);

  project_count_label = new QLabel;
  project_count_label->setObjectName(QStringLiteral("projectCountLabel"));
  project_count_label->setFixedHeight(20);
  project_count_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  footer->addWidget(project_count_label, 0, Qt::AlignVCenter);
}

QString TrackNookWindow::system_language() {
  // Any system locale name starting with "zh", such as zh_CN or zh_TW, gives "zh"; every other
  // locale gives "en".
  return QLocale::system().name().startsWith(u"zh") ? QStringLiteral("zh") : QStringLiteral("en");
}

// Resets every visible text from language. It runs at start-up and after each language change, so
// a text left out here would keep the old language after a switch.
void TrackNookWindow::apply_language() {
  use_qt_translations(language);
  // Names sort as the reader expects: pinyin order in Chinese, the system's order otherwise.
  set_collation_locale(language == u"zh" ? QStringLiteral("zh") : QLocale::system().name());
  subtitle->setText(tr_(QStringLiteral("Your Sessions Manager")));
  search_input->setPlaceholderText(tr_(QStringLiteral("Search")));
  if (preview_strip) preview_strip->apply_language();
  favorites_button->setToolTip(tr_(QStringLiteral("Favorites Only")));
  export_button->setText(tr_(QStringLiteral("Export CSV")));
  details_button->setText(tr_(QStringLiteral("Details")));
  details_button->setToolTip(
      tr_(QStringLiteral("Show or hide the details of the selected project")));
  search_input->setToolTip(tr_(QStringLiteral(
      "Search names, folders and notes, or use: plugin:serum  missing:plugins  missing:samples  "
      "missing:any  bpm:120-128  key:\"A Min\"  daw:ableton  version:11")));
  details_panel->retranslate();
  settings_button->setText(tr_(QStringLiteral("Settings")));
  manage_button->setText(tr_(QStringLiteral("Manage Folders")));
  update_sync_button_text();
  if (analyze_button) {
    // While an analysis runs and has reported progress, the button shows that progress in the new
    // language rather than its idle label.
    if (analyze_worker && analyze_worker->isRunning() && analysis_progress) {
      const auto [current, total] = *analysis_progress;
      _set_analysis_progress_text(current, total);
    } else {
      _set_analyze_button_text(tr_(QStringLiteral("Analyze Audio")));
    }
  }
  _show_contents_progress();
  translation_button->setToolTip(language == u"zh" ? tr_(QStringLiteral("Switch to English"))
                                                   : tr_(QStringLiteral("Switch to Chinese")));
  about_button->setText(tr_(QStringLiteral("About")));
  // With update information present, the tooltip names the available version; otherwise it offers
  // the check.
  if (update_info)
    _show_update_version_tooltip();
  else
    update_button->setToolTip(tr_(QStringLiteral("Check for Updates")));
  empty_state_title->setText(tr_(QStringLiteral("No projects yet")));
  empty_state_body->setText(tr_(QStringLiteral("Add a folder, then Sync.")));
  empty_add_folder_button->setText(tr_(QStringLiteral("Add Folder")));
  // The selector's entries are translated, so the list is rebuilt; the filter follows the entry,
  // not its shown text.
  _populate_quick_selector();
  _update_toolbar_layout();  // the buttons' texts changed width
  // The labels must stay in the order of the column constants. "★", "DAW" and "BPM" are the same
  // in both languages and are not translated.
  table->setHorizontalHeaderLabels(
      {QStringLiteral("★"), QStringLiteral("DAW"), tr_(QStringLiteral("Name")),
       tr_(QStringLiteral("Folder")), QStringLiteral("BPM"), tr_(QStringLiteral("Key")),
       tr_(QStringLiteral("Year")), tr_(QStringLiteral("Status")), tr_(QStringLiteral("Context")),
       tr_(QStringLiteral("Modified"))});
}

void TrackNookWindow::on_favorites_toggled() {
  // The star is updated before the refresh, so the button's look already matches the filter the
  // table applies.
  update_favorites_button_text();
  refresh_table();
}

void TrackNookWindow::update_favorites_button_text() {
  favorites_button->setText(favorites_button->isChecked() ? QStringLiteral("★")
                                                          : QStringLiteral("☆"));
}

void TrackNookWindow::open_manage_folders() {
  FoldersDialog dialog(config, translator(), this);
  dialog.exec();
  // A sync follows however the dialog ends, so any folder added is walked. If a sync is already
  // running, start_sync queues one more instead of starting a second.
  start_sync();
}

}  // namespace tracknook
