/*
 * Tests how plugin names and formats fold to keys, which folders each system searches, the scan of
 * those folders, and the installed, missing or unknown verdict of PluginInventory. Name keys drop
 * case, bitness tags and surrounding spaces, and format keys map variants to one spelling. The
 * scan runs over fake folders under a temporary home. Its results feed PluginInventory for Linux
 * and for macOS, and the two give different verdicts for Audio Units.
 */
#include "core/machine/plugin_inventory.h"

#include <gtest/gtest.h>

#include <QDir>

#include "support/temp_home.h"

namespace tracknook {
namespace {

using test::TempHome;

TEST(PluginInventory, FoldsNamesAndFormats) {
  // Each entry pairs a displayed name with its expected key: x64, 64 bit and 64-bit tags are
  // dropped in any form, even when repeated, a bare x64 stays, a number that belongs to the name
  // stays, and ß folds to ss.
  const struct {
    const char* name;
    const char* key;
  } names[] = {
      {"Serum", "serum"},          {"Serum_x64", "serum"},    {"Serum x64", "serum"},
      {"Serum (64 bit)", "serum"}, {"SERUM (x64)", "serum"},  {"Kontakt 7 64-bit", "kontakt 7"},
      {" Pro-Q 3 ", "pro-q 3"},    {"Straße", "strasse"},     {"x64", "x64"},
      {"Vital 64", "vital 64"},    {"Diva(x64)_x64", "diva"},
  };
  for (const auto& n : names)
    EXPECT_EQ(plugin_match_key(n.name), n.key) << n.name;
  // Instrument variants ending in i, VST2 and AudioUnit fold to the main format key; JS passes
  // through unchanged and an empty format stays empty.
  const struct {
    const char* format;
    const char* key;
  } formats[] = {{"vst", "VST"},      {"VSTi", "VST"},   {"VST2", "VST"},
                 {"VST3i", "VST3"},   {"clapi", "CLAP"}, {"AU", "AU"},
                 {"AudioUnit", "AU"}, {"JS", "JS"},      {"", ""}};
  for (const auto& f : formats)
    EXPECT_EQ(plugin_format_key(f.format), f.key) << f.format;
}

// Fake plugin folders in a temporary home: each format, a bundle that is not entered, a vendor
// subfolder, suffixes folded, a folder the user added, and Audio Units only known on macOS.
TEST(PluginInventory, FindsPluginsInStandardAndUserFolders) {
  TempHome home;
  // The .so inside this VST3 bundle must not be reported on its own, because the scan does not
  // enter bundles.
  test::write_file(home.file(".vst3/FabFilter/Pro-Q 3.vst3/Contents/x86_64-linux/Pro-Q 3.so"));
  test::write_file(home.file(".vst/Serum_x64.so"));
  // A file in a plugin folder that is not a plugin, so it is absent from the expected list.
  test::write_file(home.file(".vst/readme.txt"));
  test::write_file(home.file(".clap/Surge XT.clap"));
  test::write_file(home.file("My Plugins/Diva (x64).vst3"));
  // An Audio Unit component made as a folder, found in a listed folder even on Linux.
  QDir().mkpath(home.file("Mac/Components/Alchemy.component/Contents"));

  // The environment lookup returns an empty string for every name, so only home-based and fixed
  // system folders can appear.
  QStringList folders = standard_plugin_folders(PluginSystem::linux_, home.path(),
                                                [](const char*) { return QString(); });
  EXPECT_TRUE(folders.contains(home.file(".vst3")));
  EXPECT_TRUE(folders.contains("/usr/lib/vst3"));
  // The standard list is replaced by the fake folders, including one that does not exist.
  folders = {home.file(".vst3"),   home.file(".vst"),       home.file(".clap"),
             home.file("nowhere"), home.file("My Plugins"), home.file("Mac/Components")};
  const std::vector<InstalledPlugin> found = scan_plugin_folders(folders);
  QStringList seen;
  for (const InstalledPlugin& plugin : found)
    seen << plugin.format + ":" + plugin.match_key;
  seen.sort();
  // The FabFilter vendor folder is entered, Diva (x64) folds to diva, and readme.txt yields
  // nothing.
  EXPECT_EQ(seen,
            QStringList({"AU:alchemy", "CLAP:surge xt", "VST3:diva", "VST3:pro-q 3", "VST:serum"}));

  // On Linux the format must match unless the queried format is empty; AU and JS give unknown, and
  // VST3i folds to VST3.
  const PluginInventory linux_machine(found, PluginSystem::linux_);
  const struct {
    const char* name;
    const char* format;
    PluginState state;
  } cases[] = {
      {"Pro-Q 3", "VST3", PluginState::installed},     {"pro-q 3", "VST3i", PluginState::installed},
      {"Pro-Q 3", "VST", PluginState::missing},        {"Serum", "VST", PluginState::installed},
      {"Serum (x64)", "VSTi", PluginState::installed}, {"Diva", "VST3", PluginState::installed},
      {"Surge XT", "CLAP", PluginState::installed},    {"Massive", "VST", PluginState::missing},
      {"Alchemy", "AU", PluginState::unknown},         {"ReaEQ", "JS", PluginState::unknown},
      {"Serum", "", PluginState::installed},           {"Omnisphere", "", PluginState::missing},
  };
  for (const auto& c : cases)
    EXPECT_EQ(linux_machine.state(c.name, c.format), c.state) << c.name << " " << c.format;
  // On macOS an AU that was found counts as installed, and an AU that was not found is missing
  // rather than unknown.
  const PluginInventory mac(found, PluginSystem::macos);
  EXPECT_EQ(mac.state("Alchemy", "AU"), PluginState::installed);
  EXPECT_EQ(mac.state("ES2", "AU"), PluginState::missing);
}

TEST(PluginInventory, NamesEachSystemsFolders) {
  // Only CommonProgramFiles has a value; its backslashes appear as forward slashes in the expected
  // folders.
  const auto env = [](const char* name) {
    return QString::fromLatin1(name) == "CommonProgramFiles" ? QStringLiteral("D:\\Common")
                                                             : QString();
  };
  const QStringList windows = standard_plugin_folders(PluginSystem::windows, "C:/Users/me", env);
  EXPECT_TRUE(windows.contains("D:/Common/VST3"));
  EXPECT_TRUE(windows.contains("D:/Common/CLAP"));
  // A fixed Windows folder that does not depend on the environment.
  EXPECT_TRUE(windows.contains("C:/Program Files/VSTPlugins"));
  const QStringList mac = standard_plugin_folders(PluginSystem::macos, "/Users/me", env);
  EXPECT_TRUE(mac.contains("/Library/Audio/Plug-Ins/Components"));
  // Per-user macOS folders are built from the given home path.
  EXPECT_TRUE(mac.contains("/Users/me/Library/Audio/Plug-Ins/CLAP"));
}

}  // namespace
}  // namespace tracknook
