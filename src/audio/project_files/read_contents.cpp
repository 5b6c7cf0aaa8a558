/*
 * Chooses a project reader from the lower-cased file extension and returns what it found.
 * read_project_contents lets each reader's exceptions through, while
 * read_project_contents_reporting catches them, prints one failure line and returns a record with
 * the status `failed`.
 */
#include "audio/project_files/read_contents.h"

#include <QFileInfo>
#include <exception>

#include "audio/project_files/ableton_contents.h"
#include "audio/project_files/cubase_project.h"
#include "audio/project_files/flp_contents.h"
#include "audio/project_files/logic_contents.h"
#include "audio/project_files/project_file_error.h"
#include "audio/project_files/reaper_project.h"
#include "core/status_line.h"

namespace tracknook {

bool has_contents_reader(const QString& project_path) {
  // Must name the same extensions that read_project_contents dispatches on, or the two would
  // disagree about a file.
  static const QStringList suffixes = {"als", "flp", "logicx", "cpr", "rpp"};
  // QFileInfo's suffix is the text after the last dot and is lower-cased here, so "Song.v2.ALS"
  // counts as "als".
  return suffixes.contains(QFileInfo(project_path).suffix().toLower());
}

ProjectContents read_project_contents(const QString& project_path) {
  const QString suffix = QFileInfo(project_path).suffix().toLower();
  if (suffix == QLatin1StringView("als")) return read_ableton_contents(project_path);
  if (suffix == QLatin1StringView("flp")) return read_flp_contents(project_path);
  if (suffix == QLatin1StringView("logicx")) return read_logic_contents(project_path);
  if (suffix == QLatin1StringView("cpr")) return read_cubase_contents(project_path);
  if (suffix == QLatin1StringView("rpp")) return read_reaper_contents(project_path);
  // The unsupported record also marks plugins as unreadable, so an empty plugin list is not taken
  // as "uses none".
  ProjectContents contents;
  contents.status = ContentsStatus::unsupported;
  contents.plugins_readable = false;
  return contents;
}

ProjectContents read_project_contents_reporting(const QString& project_path) {
  try {
    return read_project_contents(project_path);
  } catch (const std::exception& error) {
    // Catches ProjectFileError and any other standard exception, so a reader failing in an
    // unforeseen way still gives one line and a failed record.
    print_failure_line("[!] Project File Error: ", error.what(), project_path);
  } catch (...) {
    print_failure_line("[!] Project File Error: ", "unknown error", project_path);
  }
  // Apart from its status, the failed record keeps the defaults of a fresh ProjectContents.
  ProjectContents failed;
  failed.status = ContentsStatus::failed;
  return failed;
}

}  // namespace tracknook
