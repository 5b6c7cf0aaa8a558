#include "core/machine/sample_resolution.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "core/version.h"

namespace tracknook {
namespace {

// The samples of a project sit at most a few folders below it ("Samples/Imported/kick.wav",
// "Audio Files/take.wav"); a longer tail would not survive a move anyway.
constexpr qsizetype MAX_TAIL_PARTS = 3;

bool is_package(const QString& project_path) {
  return project_path.endsWith(QLatin1StringView(".logicx"), Qt::CaseInsensitive);
}

QString project_base(const QString& project_path) {
  return is_package(project_path) ? QDir::cleanPath(project_path) : QFileInfo(project_path).path();
}

}  // namespace

QString resolve_sample_path(const QString& project_path, const QString& stored_path) {
  if (stored_path.startsWith(u'%')) return {};
  // A drive or share path written on Windows names no file on another system.
  static const QRegularExpression windows_absolute(QStringLiteral(R"(^([A-Za-z]:[\\/]|\\\\))"));
  if (!IS_WINDOWS && windows_absolute.match(stored_path).hasMatch()) return {};
  if (QDir::isAbsolutePath(stored_path)) return QDir::cleanPath(stored_path);
  return QDir::cleanPath(project_base(project_path) + u'/' + stored_path);
}

bool sample_file_exists(const QString& path) {
  return QFileInfo(path).isFile();
}

SampleLocation locate_sample(const QString& project_path, const QString& stored_path,
                             const std::function<bool(const QString&)>& is_file) {
  if (stored_path.startsWith(u'%')) return {QString(), SampleState::unknown};
  const QString direct = resolve_sample_path(project_path, stored_path);
  if (!direct.isEmpty() && is_file(direct)) return {direct, SampleState::found};

  static const QRegularExpression separators(QStringLiteral(R"([\\/])"));
  QStringList parts = stored_path.split(separators, Qt::SkipEmptyParts);
  if (!parts.isEmpty() && parts.first().endsWith(u':')) parts.removeFirst();  // a drive
  parts.removeAll(QStringLiteral("."));
  if (parts.contains(QStringLiteral(".."))) parts.clear();  // no tail can leave the folder
  const QString base = project_base(project_path);
  const QString base_name = QFileInfo(base).fileName();
  const auto try_tail = [&](qsizetype from) -> std::optional<QString> {
    const QString candidate = base + u'/' + parts.mid(from).join(u'/');
    if (candidate != direct && is_file(candidate)) return candidate;
    return std::nullopt;
  };
  // Below the project's own folder, by its name, wherever it was.
  for (qsizetype i = parts.size() - 2; i >= 0; --i)
    if (parts.at(i).compare(base_name, Qt::CaseInsensitive) == 0) {
      if (const std::optional<QString> found = try_tail(i + 1)) return {*found, SampleState::found};
      break;
    }
  for (qsizetype n = std::min(MAX_TAIL_PARTS, parts.size()); n >= 1; --n)
    if (const std::optional<QString> found = try_tail(parts.size() - n))
      return {*found, SampleState::found};
  return {direct.isEmpty() ? stored_path : direct, SampleState::missing};
}

}  // namespace tracknook
