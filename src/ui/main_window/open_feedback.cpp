// Opening a project or showing it in the file manager never fails silently: a path that is not
// there (a disconnected drive, a moved folder) or a desktop that cannot open it is explained.
#include <QFileInfo>
#include <QMessageBox>

#include "ui/main_window/tracknook_window.h"
#include "ui/platform/platform_tools.h"

namespace tracknook {

namespace {

bool available(const QString& path) {
  return !path.isEmpty() && QFileInfo::exists(path);
}

}  // namespace

void TrackNookWindow::open_project(const QString& path) {
  QString problem;
  if (!available(path))
    problem = tr_(QStringLiteral("{path} is not available. Its drive may be disconnected, or it "
                                 "was moved or deleted; Sync updates the list."),
                  {{QStringLiteral("path"), path}});
  else if (!open_it(path))
    problem = tr_(QStringLiteral("No program on this computer opens {path}."),
                  {{QStringLiteral("path"), QFileInfo(path).fileName()}});
  if (problem.isEmpty()) return;
  QMessageBox box(QMessageBox::Warning, tr_(QStringLiteral("Could Not Open")), problem,
                  QMessageBox::Ok, this);
  run_dialog(box);
}

void TrackNookWindow::reveal_project(const QString& path) {
  QString problem;
  if (!available(path))
    problem = tr_(QStringLiteral("{path} is not available. Its drive may be disconnected, or it "
                                 "was moved or deleted; Sync updates the list."),
                  {{QStringLiteral("path"), path}});
  else if (!reveal_in_finder(path))
    problem = tr_(QStringLiteral("The file manager could not be opened."));
  if (problem.isEmpty()) return;
  QMessageBox box(QMessageBox::Warning, tr_(QStringLiteral("Could Not Open")), problem,
                  QMessageBox::Ok, this);
  run_dialog(box);
}

}  // namespace tracknook
