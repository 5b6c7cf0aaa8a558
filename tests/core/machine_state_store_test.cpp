/*
 * Tests that refresh_machine_states rechecks each stored project's plugins against a plugin
 * inventory and its samples against an is_file callback, then writes the states and missing counts
 * back. The test seeds two projects with write_project_contents and stores the inventory. It then
 * runs the refresh twice with the same inputs, and once more after the fake disk and the inventory
 * grow. The return value is expected to count the projects whose stored results changed. The disk
 * is a QSet that a lambda consults, so no real files are needed.
 */
#include "core/database/machine_state_store.h"

#include <gtest/gtest.h>

#include <QSet>

#include "core/database/catalogue.h"
#include "core/database/project_contents_store.h"
#include "support/temp_home.h"

namespace tracknook {
namespace {

using test::TempHome;

// A check against a new inventory and a changed disk rewrites the states and the missing counts
// of the projects that changed, and nothing on a second run.
TEST(MachineStateStore, RechecksPluginsAndSamplesOfEveryProject) {
  TempHome home;
  init_db(TRACKNOOK_CONFIG);
  const QString db = get_db_path(TRACKNOOK_CONFIG);
  open_db(db, [](Connection& c) {
    // Before any inventory is stored, stored_plugin_inventory yields nullopt rather than an empty
    // list.
    EXPECT_EQ(stored_plugin_inventory(c), std::nullopt);  // never checked
    for (const char* path : {"/m/Song/Song.als", "/m/Beat/Beat.flp"})
      c.exec("INSERT INTO projects (path, name, daw) VALUES (?, 'n', 'Ableton')", path);
    ContentsRow song;
    song.path = "/m/Song/Song.als";
    song.plugins = {{"Serum", "Xfer", "VST", 1},
                    {"Pro-Q 3", "FabFilter", "VST3", 2},
                    {"Alchemy", "Apple", "AU", 1}};
    // The snare is stored under an old folder, so it is missing until a file with the same tail
    // appears below the project's current folder.
    song.samples = {{"/m/Song/Samples/kick.wav", "", std::nullopt},
                    {"/old/Song/Samples/snare.wav", "", std::nullopt}};
    write_project_contents(c, song);
    ContentsRow beat;
    beat.path = "/m/Beat/Beat.flp";
    // Beat's only plugin has a suffixed name; Beat's change counts toward the first refresh's
    // result of 2.
    beat.plugins = {{"Serum_x64", "", "VST", 1}};
    write_project_contents(c, beat);
  });

  QSet<QString> disk = {"/m/Song/Samples/kick.wav"};
  const auto is_file = [&](const QString& path) { return disk.contains(path); };
  const std::vector<InstalledPlugin> installed = {{"VST3", "pro-q 3", "/p/Pro-Q 3.vst3"}};
  open_db(db, [&](Connection& c) { store_plugin_inventory(c, installed); });
  // With Linux as the system, the AU plugin Alchemy comes out unknown rather than missing.
  const PluginInventory inventory(installed, PluginSystem::linux_);
  // The first pass changes both projects; the second pass, with identical inputs, finds nothing to
  // rewrite and returns 0.
  EXPECT_EQ(refresh_machine_states(db, inventory, is_file), 2);
  EXPECT_EQ(refresh_machine_states(db, inventory, is_file), 0);
  open_db(db, [&](Connection& c) {
    EXPECT_EQ(stored_plugin_inventory(c), installed);
    const ContentsRow song = *project_contents_row(c, "/m/Song/Song.als");
    // Serum VST is absent from the inventory, Pro-Q 3 matches the VST3 entry despite the different
    // letter case, and Alchemy AU cannot be judged on Linux.
    EXPECT_EQ(song.plugins[0].state, PluginState::missing);
    EXPECT_EQ(song.plugins[1].state, PluginState::installed);
    EXPECT_EQ(song.plugins[2].state, PluginState::unknown);
    EXPECT_EQ(song.samples[0].state, SampleState::found);
    EXPECT_EQ(song.samples[1].state, SampleState::missing);
    EXPECT_EQ(song.missing_plugins(), 1);
    EXPECT_EQ(song.missing_samples(), 1);
  });

  // The snare turns up in the moved project's folder; Serum gets installed.
  disk.insert("/m/Song/Samples/snare.wav");
  // The larger inventory goes straight to the refresh; it is not stored with
  // store_plugin_inventory.
  const PluginInventory more(
      {{"VST3", "pro-q 3", "/p/Pro-Q 3.vst3"}, {"VST", "serum", "/p/Serum.so"}},
      PluginSystem::linux_);
  // Both projects change again: Song gains the snare and Serum, and Beat's Serum_x64 folds to the
  // now installed serum.
  EXPECT_EQ(refresh_machine_states(db, more, is_file), 2);
  open_db(db, [&](Connection& c) {
    const ContentsRow song = *project_contents_row(c, "/m/Song/Song.als");
    // The moved sample's resolved path points into the project's current folder.
    EXPECT_EQ(song.samples[1].resolved_path, "/m/Song/Samples/snare.wav");
    EXPECT_EQ(song.missing_plugins() + song.missing_samples(), 0);
    // Summed over every project_contents row, the stored counters agree with the per-row
    // accessors.
    SQLite::Statement q =
        c.prepare("SELECT SUM(missing_plugins + missing_samples) FROM project_contents");
    q.executeStep();
    EXPECT_EQ(q.getColumn(0).getInt(), 0);
  });
}

}  // namespace
}  // namespace tracknook
