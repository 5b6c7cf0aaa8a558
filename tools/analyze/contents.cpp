/*
 * Handles the "--contents" start. It reads each project, either in this process or, when
 * "--isolated" comes first, through one IsolatedAudioAnalyzer. For each project it prints one
 * tab-separated CONTENTS line, then one PLUGIN line per plugin and one SAMPLE line per sample, all
 * with escaped fields. In isolated mode the first exception ends the run with exit code 1; lines
 * already printed for earlier projects stay.
 */
#include "contents.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <exception>

#include "audio/analysis_process.h"
#include "audio/project_files/read_contents.h"
#include "result_line.h"

namespace {

using tracknook::ContentsStatus;
using tracknook::ProjectContents;

constexpr char CONTENTS_OPTION[] = "--contents";
constexpr char ISOLATED_OPTION[] = "--isolated";

// Trims trailing zeros, then a bare point, only when the text has a point, so whole numbers like
// "100" keep their zeros: with 3 places, 120.5 gives "120.500" then "120.5", and 128 gives
// "128.000" then "128".
QString decimal(double value, int places) {
  QString text = QString::number(value, 'f', places);
  if (text.contains(u'.')) {
    while (text.endsWith(u'0'))
      text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
  }
  return text;
}

QString or_dash(const QString& text) {
  return text.isEmpty() ? QStringLiteral("-") : escape_field(text);
}

void write_line(const QString& line) {
  const QByteArray bytes = (line + u'\n').toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
}

void print_contents(const QString& path, const ProjectContents& c) {
  const QString escaped_path = escape_field(path);
  QStringList fields{QStringLiteral("CONTENTS"), escaped_path};
  // Six "Err" fields, one per column after the path, keep a failed line at eight fields like the
  // others.
  if (c.status == ContentsStatus::failed) {
    for (int i = 0; i < 6; ++i)
      fields << QStringLiteral("Err");
  } else {
    // The counts are printed only for a fully read project, and the plugin count also needs
    // plugins_readable; otherwise they are "-", while the version, time signature, length and
    // tempo still show whatever is present.
    const bool read = c.status == ContentsStatus::read;
    fields << or_dash(c.version)
           << (c.time_signature ? c.time_signature->text() : QStringLiteral("-"))
           << (c.length_seconds ? decimal(*c.length_seconds, 2) : QStringLiteral("-"))
           << (c.tempo ? decimal(*c.tempo, 3) : QStringLiteral("-"))
           << (read && c.plugins_readable ? QString::number(c.plugins.size()) : QStringLiteral("-"))
           << (read ? QString::number(c.samples.size()) : QStringLiteral("-"));
  }
  write_line(fields.join(u'\t'));
  for (const auto& plugin : c.plugins)
    write_line(QStringList{QStringLiteral("PLUGIN"), escaped_path, or_dash(plugin.name),
                           or_dash(plugin.vendor), or_dash(plugin.format),
                           QString::number(plugin.instances)}
                   .join(u'\t'));
  for (const auto& sample : c.samples)
    write_line(
        QStringList{QStringLiteral("SAMPLE"), escaped_path, escape_field(sample.stored_path)}.join(
            u'\t'));
  // Flushing per project lets a script see each project's lines before the next read, which may
  // end the run.
  std::fflush(stdout);
}

int run_contents(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Skips the program name and "--contents".
  QStringList projects = app.arguments().mid(2);
  // "--isolated" counts only directly after "--contents"; anywhere later it is taken as a project
  // path.
  const bool isolated = !projects.isEmpty() && projects.front() == QLatin1String(ISOLATED_OPTION);
  if (isolated) projects.removeFirst();
  if (projects.isEmpty()) {
    std::fputs("usage: tracknook-analyze --contents [--isolated] PROJECT...\n", stderr);
    return 2;
  }
  if (!isolated) {
    for (const QString& project : projects)
      print_contents(project, tracknook::read_project_contents_reporting(project));
    return 0;
  }
  tracknook::IsolatedAudioAnalyzer analyzer;
  for (const QString& project : projects) {
    try {
      const auto contents = analyzer.read_contents(project, [] { return false; });
      print_contents(project, *contents);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "tracknook-analyze: %s\n", error.what());
      return 1;
    }
  }
  // Only reached after every project has printed; the error path returns before stopping the
  // analyzer.
  analyzer.stop();
  return 0;
}

}  // namespace

std::optional<int> run_contents_mode(int argc, char** argv) {
  // Returns nothing unless argv[1] is exactly "--contents", so main can fall through to other
  // modes.
  if (argc >= 2 && std::strcmp(argv[1], CONTENTS_OPTION) == 0) return run_contents(argc, argv);
  return std::nullopt;
}
