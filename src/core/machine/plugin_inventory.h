// The plugins installed on this machine: what the standard plugin folders of each system (and the
// folders the user adds) hold, reduced to a name and a format, and the rule by which a project's
// plugin counts as installed.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

namespace tracknook {

enum class PluginSystem { windows, macos, linux_ };
PluginSystem this_plugin_system();

// The folders each system's hosts look in. env reads an environment variable (Windows keeps its
// program folders there); home is the user's home folder.
QStringList standard_plugin_folders(PluginSystem system, const QString& home,
                                    const std::function<QString(const char*)>& env);

// The name a plugin is compared by: case-folded, with the usual 64-bit suffixes (" x64",
// "_x64", "(64 bit)", "(x64)") and surrounding spaces dropped.
QString plugin_match_key(const QString& name);

// "VST", "VST3", "AU", "CLAP" for the formats found in plugin folders ("VST2", "VSTi",
// "AudioUnit" and such spellings included); other formats upper-cased as they are ("JS", "LV2");
// empty stays empty.
QString plugin_format_key(const QString& format);

// A project's plugin on this machine.
enum class PluginState { installed, missing, unknown };

struct InstalledPlugin {
  QString format;     // plugin_format_key
  QString match_key;  // plugin_match_key of the file's base name
  QString path;
  bool operator==(const InstalledPlugin&) const = default;
};

class PluginInventory {
 public:
  PluginInventory() = default;
  PluginInventory(const std::vector<InstalledPlugin>& plugins, PluginSystem system);

  // Installed when a plugin of that name and format was found (of that name in any format when
  // the project does not state one). Audio Units are unknown outside macOS, and so are formats
  // that no plugin folder holds (Reaper's JS effects, LV2, DirectX).
  PluginState state(const QString& name, const QString& format) const;
  qsizetype size() const { return keys_.size(); }

 private:
  QSet<std::pair<QString, QString>> keys_;  // (format, match key)
  QSet<QString> names_;                     // match keys in any format
  PluginSystem system_ = this_plugin_system();
};

// Every plugin in the folders and below them (a bundle folder such as "X.vst3" counts as one
// plugin and is not entered). Missing folders are skipped; interrupted() stops the walk early.
std::vector<InstalledPlugin> scan_plugin_folders(
    const QStringList& folders, const std::function<bool()>& interrupted = [] { return false; });

}  // namespace tracknook
