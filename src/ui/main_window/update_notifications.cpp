// The update check: once after start-up and from the footer button, the button's look, the
// release dialog and, for a check the user asked for, a message for every outcome.
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

#include "core/updater/update_worker.h"
#include "core/version.h"
#include "ui/dialogs/message_box.h"
#include "ui/main_window/tracknook_window.h"
#include "ui/widgets/footer_icon_button.h"

namespace tracknook {

namespace {

// The service's version as the user reads it after a "V": "v1.2.3" shows as "V1.2.3".
QString shown_version(const QString& version) {
  // Only one leading letter is dropped, so "V1.2.3" also gives "1.2.3" and "1.2.3" stays as it is;
  // callers put the "V" back in their texts.
  return version.startsWith(u'v') || version.startsWith(u'V') ? version.mid(1) : version;
}

}  // namespace

int TrackNookWindow::_exec_message_box(QMessageBox& box) {
  // Cancel is what a dismissed box gives, so a caller that reads the result treats the skipped box
  // as declined.
  if (_close_requested) return QMessageBox::Cancel;
  // Texts may come from outside (release notes, paths, error messages): never read as HTML.
  use_plain_text(box);
  return box.exec();
}

void TrackNookWindow::_check_update(bool manual) {
  // A second request while a check runs is dropped, a manual one included, so the running check
  // keeps its own manual flag.
  if (_update_worker && _update_worker->isRunning()) return;
  if (_close_requested) return;
  // Read and cleared by _on_update_checked to decide whether outcomes without an update are
  // reported.
  _manual_update_check = manual;
  // The known release and the button's highlight are cleared while the check runs.
  update_info.reset();
  _set_update_available(false);

  // The update_check seam is handed on, so a replaced function answers instead of the service. The
  // previous worker is released here only because the guard above proved it finished.
  _update_worker = std::make_unique<UpdateWorker>(config.app_id, APP_VERSION, this,
                                                  update_check_options, update_check);
  connect(_update_worker.get(), &UpdateWorker::update_checked, this,
          &TrackNookWindow::_on_update_checked);
  _update_worker->start();
}

void TrackNookWindow::_set_update_available(bool available) {
  update_button->setProperty("updateAvailable", available);
  // Re-polishing makes the style sheet apply rules keyed on the updateAvailable property again; a
  // property change alone does not restyle the button.
  update_button->style()->unpolish(update_button);
  update_button->style()->polish(update_button);
  update_button->update();
  update_button->setToolTip(available ? tr_(QStringLiteral("Update Available"))
                                      : tr_(QStringLiteral("Check for Updates")));
}

void TrackNookWindow::_show_update_version_tooltip() {
  update_button->setToolTip(
      tr_(QStringLiteral("Update Available: V{version}"),
          {{QStringLiteral("version"), shown_version(update_info->version())}}));
}

void TrackNookWindow::_on_update_checked(const UpdateResult& result) {
  // Read and reset in one step, so a later automatic check starts out as not manual.
  const bool manual = std::exchange(_manual_update_check, false);

  // Only an UpdateInfo that reports a newer release counts. A required update opens its dialog at
  // once, even after the automatic check.
  if (const auto* info = std::get_if<UpdateInfo>(&result); info && info->update_available()) {
    update_info = *info;
    _set_update_available(true);
    _show_update_version_tooltip();
    if (info->force_update()) _show_update_dialog(*info);
    return;
  }
  update_info.reset();
  _set_update_available(false);
  // The automatic check stays silent unless it found a newer release.
  if (!manual) return;

  // No release known gives one message, an answer with no newer release tells the current version,
  // and any other result is reported as a failure.
  if (std::holds_alternative<NoReleaseInfo>(result)) {
    QMessageBox box(QMessageBox::Information, tr_(QStringLiteral("Check for Updates")),
                    tr_(QStringLiteral("No update version is currently available.")),
                    QMessageBox::Ok, this);
    _exec_message_box(box);
  } else if (const auto* info = std::get_if<UpdateInfo>(&result)) {
    QMessageBox box(QMessageBox::Information, tr_(QStringLiteral("Check for Updates")),
                    tr_(QStringLiteral("TrackNook is up to date (V{version})."),
                        {{QStringLiteral("version"), shown_version(info->version())}}),
                    QMessageBox::Ok, this);
    _exec_message_box(box);
  } else {
    QMessageBox box(QMessageBox::Warning, tr_(QStringLiteral("Update Check Failed")),
                    tr_(QStringLiteral("Could not check for updates. Try again later.")),
                    QMessageBox::Ok, this);
    _exec_message_box(box);
  }
}

void TrackNookWindow::_show_update_dialog(const UpdateInfo& info) {
  if (_close_requested) return;
  const QString notes = info.notes().isEmpty()
                            ? tr_(QStringLiteral("No release notes were provided."))
                            : info.notes();
  QString message = tr_(QStringLiteral("TrackNook V{version} is available.\n\n{notes}"),
                        {{QStringLiteral("version"), shown_version(info.version())},
                         {QStringLiteral("notes"), notes}});
  if (info.force_update())
    message += QStringLiteral("\n\n") + tr_(QStringLiteral("This update is required."));

  // The buttons are added by hand so a required update offers only Update Now, with no Later.
  QMessageBox box(info.force_update() ? QMessageBox::Warning : QMessageBox::Information,
                  tr_(QStringLiteral("Update Available")), message, QMessageBox::NoButton, this);
  QPushButton* update_now =
      box.addButton(tr_(QStringLiteral("Update Now")), QMessageBox::AcceptRole);
  if (!info.force_update()) box.addButton(tr_(QStringLiteral("Later")), QMessageBox::RejectRole);
  box.setDefaultButton(update_now);
  _exec_message_box(box);

  // A required update has no other answer: however its dialog is closed, the page opens.
  if (!info.force_update() && box.clickedButton() != update_now) return;
  // A false result means the page could not be opened and is reported in its own box.
  const bool opened = open_download_page(info.url());
  if (!opened) {
    QMessageBox failed(QMessageBox::Warning, tr_(QStringLiteral("Update Check Failed")),
                       tr_(QStringLiteral("Could not open the download page.")), QMessageBox::Ok,
                       this);
    _exec_message_box(failed);
  }
}

void TrackNookWindow::_on_update_click() {
  // With a release known, the click reopens its dialog; without one, or when its url is empty, it
  // starts a manual check.
  if (update_info && !update_info->url().isEmpty()) {
    _show_update_dialog(*update_info);
    return;
  }
  _check_update(true);
}

}  // namespace tracknook
