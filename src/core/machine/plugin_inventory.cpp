/*
 * Finds installed plugins by walking folders and classifying entries by extension, and decides
 * whether a project's plugin counts as installed. scan_plugin_folders cleans and de-duplicates the
 * folder list, then scan_folder recurses under a depth bound and an entry budget, recording each
 * plugin file or bundle as format, match key and path. PluginInventory indexes those records, and
 * state() normalises the project's name and format with the same key functions before looking them
 * up.
 */
#include "core/machine/plugin_inventory.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include "core/search_text.h"
#include "core/version.h"

namespace tracknook {
namespace {

// Vendors' installers nest plugins a few folders deep (vendor, product); deeper is not a plugin
// folder any more, and a bound keeps a wrongly chosen user folder (a whole drive) cheap.
constexpr int MAX_DEPTH = 6;
// The budget is counted across the whole recursion below one top-level folder and is reset for the
// next folder. Once it is exceeded, every level returns at its next entry.
constexpr int MAX_ENTRIES = 200000;

// The format a plugin file or bundle is in, from its extension; empty for anything else.
QString format_of_file(const QString& file_name) {
  // Only the last suffix counts and case is ignored: "Serum.VST3" gives VST3, "Synth.dll" and
  // "synth.so" give VST, and "Reverb.component" gives AU.
  const QString suffix = QFileInfo(file_name).suffix().toLower();
  if (suffix == u"vst3") return QStringLiteral("VST3");
  if (suffix == u"clap") return QStringLiteral("CLAP");
  if (suffix == u"component") return QStringLiteral("AU");
  if (suffix == u"vst" || suffix == u"dll" || suffix == u"so") return QStringLiteral("VST");
  return {};
}

void scan_folder(const QString& folder, int depth, std::vector<InstalledPlugin>& found,
                 int& entries, const std::function<bool()>& interrupted) {
  if (depth > MAX_DEPTH || interrupted()) return;
  const QFileInfoList children =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QFileInfo& child : children) {
    if (++entries > MAX_ENTRIES) return;
    const QString format = format_of_file(child.fileName());
    // A plugin entry may be a file or a bundle folder. Anything that is neither, such as a broken
    // link, is neither recorded nor entered.
    if (!format.isEmpty() && (child.isDir() || child.isFile())) {
      found.push_back({format, plugin_match_key(child.completeBaseName()), child.filePath()});
      continue;  // a bundle holds one plugin
    }
    // Links to folders are not followed, so a link pointing back up the tree cannot make the walk
    // recurse.
    if (child.isDir() && !child.isSymLink())
      scan_folder(child.filePath(), depth + 1, found, entries, interrupted);
  }
}

}  // namespace

PluginSystem this_plugin_system() {
  if constexpr (IS_WINDOWS) return PluginSystem::windows;
  if constexpr (IS_MACOS) return PluginSystem::macos;
  return PluginSystem::linux_;
}

QStringList standard_plugin_folders(PluginSystem system, const QString& home,
                                    const std::function<QString(const char*)>& env) {
  QStringList folders;
  switch (system) {
    case PluginSystem::windows: {
      // An unset or empty variable gives the fallback. A set one has its backslashes turned to
      // slashes, so "C:\Program Files" becomes "C:/Program Files".
      const auto from_env = [&](const char* name, const QString& fallback) {
        QString value = env(name);
        // Windows' own separators, converted here so the list reads the same on every system.
        return value.isEmpty() ? fallback : value.replace(u'\\', u'/');
      };
      const QString program_files = from_env("ProgramFiles", QStringLiteral("C:/Program Files"));
      const QString program_files_x86 =
          from_env("ProgramFiles(x86)", QStringLiteral("C:/Program Files (x86)"));
      const QString common = from_env("CommonProgramFiles", program_files + u"/Common Files");
      const QString local = from_env("LOCALAPPDATA", home + u"/AppData/Local");
      folders << common + u"/VST3" << common + u"/CLAP" << local + u"/Programs/Common/VST3"
              << local + u"/Programs/Common/CLAP" << common + u"/VST2"
              << common + u"/Steinberg/VST2" << program_files + u"/VSTPlugins"
              << program_files + u"/Steinberg/VSTPlugins" << program_files_x86 + u"/VSTPlugins"
              << program_files_x86 + u"/Steinberg/VSTPlugins";
      break;
    }
    case PluginSystem::macos:
      // Eight folders result: the system Library first, then the user's, each with VST, VST3,
      // Components and CLAP below Audio/Plug-Ins.
      for (const QString& base : QStringList{QStringLiteral("/Library"), home + u"/Library"})
        for (const char* kind : {"VST", "VST3", "Components", "CLAP"})
          folders << base + u"/Audio/Plug-Ins/" + QLatin1StringView(kind);
      break;
    case PluginSystem::linux_:
      folders << home + u"/.vst3" << QStringLiteral("/usr/lib/vst3")
              << QStringLiteral("/usr/local/lib/vst3") << home + u"/.vst"
              << QStringLiteral("/usr/lib/vst") << QStringLiteral("/usr/local/lib/vst")
              << home + u"/.clap" << QStringLiteral("/usr/lib/clap")
              << QStringLiteral("/usr/local/lib/clap");
      break;
  }
  return folders;
}

QString plugin_match_key(const QString& name) {
  static const QRegularExpression suffix(
      QStringLiteral("[\\s_\\-]*(\\(\\s*(x64|x86_64|64[\\s\\-_]?bits?)\\s*\\)|x64|x86_64|"
                     "64[\\s\\-_]bits?)$"));
  QString key = fold_for_search(name).trimmed();
  // The suffix is stripped repeatedly, so "foo x64 (64 bit)" loses "(64 bit)" and then " x64",
  // ending as "foo". "x64" alone matches at position 0 and is kept.
  while (true) {
    const QRegularExpressionMatch match = suffix.match(key);
    // A name that is nothing but the suffix keeps it.
    if (!match.hasMatch() || match.capturedStart() == 0) break;
    key = key.left(match.capturedStart()).trimmed();
  }
  return key;
}

QString plugin_format_key(const QString& format) {
  QString key = format.trimmed().toUpper();
  // Upper-casing first makes the spellings case-blind: "AudioUnit", "vst2i" and "Vst3i" map to AU,
  // VST and VST3.
  if (key == u"AUDIOUNIT" || key == u"AUDIO UNIT" || key == u"COMPONENT" || key == u"AUI")
    return QStringLiteral("AU");
  // Reaper marks instruments with a trailing "i" (VSTi, VST3i, CLAPi).
  if (key == u"VSTI" || key == u"VST2" || key == u"VST2I") return QStringLiteral("VST");
  if (key == u"VST3I") return QStringLiteral("VST3");
  if (key == u"CLAPI") return QStringLiteral("CLAP");
  return key;
}

PluginInventory::PluginInventory(const std::vector<InstalledPlugin>& plugins, PluginSystem system)
    : system_(system) {
  for (const InstalledPlugin& plugin : plugins) {
    // Both containers are sets, so a plugin found in two folders counts once, and size() gives the
    // number of distinct (format, key) pairs.
    keys_.insert({plugin.format, plugin.match_key});
    names_.insert(plugin.match_key);
  }
}

PluginState PluginInventory::state(const QString& name, const QString& format) const {
  const QString format_key = plugin_format_key(format);
  const QString key = plugin_match_key(name);
  // With no stated format, any format will do: a project naming "Serum" counts as installed if
  // only Serum.vst3 was found.
  if (format_key.isEmpty())
    return names_.contains(key) ? PluginState::installed : PluginState::missing;
  if (format_key == u"AU" && system_ != PluginSystem::macos) return PluginState::unknown;
  // Only the four formats a folder scan can produce are judged. "JS" or "LV2" could never be
  // found, so they are reported as unknown rather than missing.
  if (format_key != u"VST" && format_key != u"VST3" && format_key != u"CLAP" && format_key != u"AU")
    return PluginState::unknown;
  return keys_.contains({format_key, key}) ? PluginState::installed : PluginState::missing;
}

std::vector<InstalledPlugin> scan_plugin_folders(const QStringList& folders,
                                                 const std::function<bool()>& interrupted) {
  std::vector<InstalledPlugin> found;
  QSet<QString> seen;
  for (const QString& folder : folders) {
    const QString clean = QDir::cleanPath(folder);
    // cleanPath makes "/usr/lib/vst3/" and "/usr/lib/vst3" the same folder, so it is walked once.
    // Paths that are not existing folders are skipped.
    if (clean.isEmpty() || seen.contains(clean) || !QFileInfo(clean).isDir()) continue;
    seen.insert(clean);
    int entries = 0;
    scan_folder(clean, 0, found, entries, interrupted);
  }
  return found;
}

}  // namespace tracknook
