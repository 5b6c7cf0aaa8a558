/*
 * Checks the DAW registry against case tables: which file or folder names count as projects of
 * which DAW, which of those are backups, which folder groups a project under POSIX and Windows
 * path rules, the names shown in the interface, and lexical path normalisation.
 * definition_for_item and definition_for_key return a pointer to a DawDefinition, or nullptr when
 * nothing matches. The later functions take that definition by reference.
 */
#include "core/daw_registry.h"

#include <gtest/gtest.h>

namespace tracknook {
namespace {

struct ItemCase {
  const char* name;
  // nullopt stands for a form that is not known; the FLStudio case shows that such an item can
  // still match.
  std::optional<bool> is_directory;
  const char* expected_key;  // nullptr: not a project
};

TEST(DawRegistry, RecognisesItemsByExtensionAndForm) {
  // Extensions match regardless of case; .logicx must be a directory and .als must not; a name
  // that is only an extension, or dots plus one, is rejected, while ._Song.als and Song.bak.cpr
  // still match here and are told apart as backups by is_backup_project.
  const ItemCase cases[] = {
      {"Song.ALS", false, "Ableton"},
      {"Song.bak.cpr", false, "Cubase"},
      {"Song.logicx", true, "Logic"},
      {"Song.logicx", false, nullptr},
      {"Song.als", true, nullptr},
      {"Song.flp", std::nullopt, "FLStudio"},
      {"Song.bwproject", false, "Bitwig"},
      {"Mix.PTX", false, "ProTools"},
      {".als", false, nullptr},
      {"..als", false, nullptr},
      {"._Song.als", false, "Ableton"},
      {"Song.wav", false, nullptr},
      {"Song", false, nullptr},
      {"Song.RPP", false, "Reaper"},
      {"Song.rpp-bak", false, nullptr},
      {"Song.rpp-undo", false, nullptr},
  };
  for (const ItemCase& c : cases) {
    const DawDefinition* definition = definition_for_item(c.name, c.is_directory);
    // Checks definition before dereferencing it, so a nullptr result fails the expectation instead
    // of crashing.
    if (c.expected_key)
      EXPECT_TRUE(definition && definition->key == QLatin1String(c.expected_key)) << c.name;
    else
      EXPECT_EQ(definition, nullptr) << c.name;
  }
}

struct BackupCase {
  const char* key;
  const char* root;
  const char* name;
  bool backup;
};

TEST(DawRegistry, TellsBackupsFromProjects) {
  // Bitwig treats a bracketed part facing either way as a backup but not a lone bracket. Folder
  // names in root are matched per DAW: Cubase takes Backups but not MyBackups, FLStudio takes
  // backup but not Backups, and the FLStudio root with .. and . still resolves to its backup
  // folder.
  const BackupCase cases[] = {
      {"Cubase", "/m/Song", "Song.bak.cpr", true},
      {"Cubase", "/m/Song", "Song.cpr", false},
      {"Bitwig", "/m/Song", "Song [2].bwproject", true},
      {"Bitwig", "/m/Song", "Song ]2[.bwproject", true},
      {"Bitwig", "/m/Song", "Song [2.bwproject", false},
      {"Ableton", "/m/Song", "._Song.als", true},
      {"Ableton", "/m/Old Backups/Song", "Song.als", true},
      {"Ableton", "/Volumes/BackupDrive/Song", "Song.als", true},
      {"Logic", "/m/BACKUP/x", "Song.logicx", true},
      {"ProTools", "/m/Session File Backups", "Song.ptx", true},
      {"Ableton", "/m/Song", "Song.als", false},
      {"Cubase", "/m/Backups", "Song.cpr", true},
      {"Cubase", "/m/MyBackups", "Song.cpr", false},
      {"Cubase", "/m/Auto Save/x", "Song.cpr", true},
      {"FLStudio", "/m/backup", "Song.flp", true},
      {"FLStudio", "/m/Backups", "Song.flp", false},
      {"FLStudio", "/m/x/../backup/.", "Song.flp", true},
      {"Ableton", "/m/Straße", "Song.als", false},
      {"Reaper", "/m/Song/Backups", "Song-2024-05-01_1200.rpp", true},
      {"Reaper", "/m/Song", "Song.rpp", false},
  };
  for (const BackupCase& c : cases) {
    const DawDefinition* definition = definition_for_key(c.key);
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(is_backup_project(*definition, c.root, c.name), c.backup)
        << c.key << " " << c.root << " " << c.name;
  }
}

TEST(DawRegistry, FindsTheGroupingFolder) {
  // Logic's grouping folder is the one holding the project; Ableton's is one level higher, since
  // the .als sits in its own song folder. When that folder is the root the answer is -, and a
  // trailing slash on the root changes nothing; for /x/Root/Song.als the folder two levels up is
  // /x, outside the root, and comes back as x, while /Song/Song.als gives - because its
  // grandparent is /.
  const DawDefinition& logic = *definition_for_key("Logic");
  const DawDefinition& ableton = *definition_for_key("Ableton");
  EXPECT_EQ(project_parent_name(logic, "/x/Root/Album/Song.logicx", "/x/Root"), "Album");
  EXPECT_EQ(project_parent_name(logic, "/x/Root/Song.logicx", "/x/Root"), "-");
  EXPECT_EQ(project_parent_name(logic, "/x/Root/Song.logicx", "/x/Root/"), "-");
  EXPECT_EQ(project_parent_name(ableton, "/x/Root/Album/Song/Song.als", "/x/Root"), "Album");
  EXPECT_EQ(project_parent_name(ableton, "/x/Root/Song/Song.als", "/x/Root"), "-");
  EXPECT_EQ(project_parent_name(ableton, "/x/Root/Song.als", "/x/Root"), "x");
  EXPECT_EQ(project_parent_name(ableton, "/Song/Song.als", "/elsewhere"), "-");
}

TEST(DawRegistry, DrivesAndSharesAreNoGroupingFolderUnderWindowsRules) {
  struct Case {
    const char* key;
    const char* path;
    const char* root;
    const char* parent;
  };
  const Case cases[] = {
      {"Ableton", R"(D:\Projects\Song.als)", R"(D:\Projects)", "-"},
      {"Ableton", R"(D:\Music\Album\Song\Song.als)", R"(D:\Music)", "Album"},
      {"Ableton", R"(D:/Music/Song/Song.als)", R"(D:\Music)", "-"},
      {"Ableton", R"(D:\Song\Song.als)", R"(D:\Song)", "-"},
      {"Logic", R"(D:\Song.logicx)", R"(D:\)", "-"},
      {"Logic", R"(D:\Song.logicx)", R"(D:\Elsewhere)", "-"},
      {"Ableton", R"(\\server\share\Song.als)", R"(\\server\share)", "-"},
      {"Ableton", R"(\\server\share\Song\Song.als)", R"(\\server\share\Song)", "-"},
      {"Ableton", R"(\\server\share\Album\Song\Song.als)", R"(\\server\share)", "Album"},
      {"Logic", R"(//server/share/Song.logicx)", R"(//server/share/x)", "-"},
      {"Ableton", R"(\\?\D:\Song.als)", R"(\\?\D:\x)", "-"},
      {"Ableton", R"(\\?\UNC\server\share\Song.als)", R"(\\?\UNC\server\share\x)", "-"},
      {"Ableton", R"(\\?\UNC\server\share\A\Song\Song.als)", R"(\\?\UNC\x)", "A"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(project_parent_name(*definition_for_key(c.key), c.path, c.root, PathRules::windows),
              c.parent)
        << c.path << " under " << c.root;
  // Under POSIX rules a folder named "D:" is a plain folder.
  EXPECT_EQ(project_parent_name(*definition_for_key("Ableton"), "/m/D:/Song/Song.als", "/x",
                                PathRules::posix),
            "D:");
}

TEST(DawRegistry, NamesForTheInterface) {
  // Display names may differ from keys, as FLStudio shows; both lists and PROJECT_EXTENSIONS are
  // compared in order, so reordering the registry changes these results.
  EXPECT_EQ(display_name_for_key("FLStudio"), "FL Studio (Beta)");
  EXPECT_EQ(display_name_for_key("Logic"), "Logic");
  EXPECT_EQ(display_name_for_key("Reason"), "Reason");
  EXPECT_EQ(tested_display_names(), QStringList({"Logic", "Ableton", "Bitwig", "Pro Tools"}));
  EXPECT_EQ(beta_display_names(), QStringList({"Cubase", "FL Studio", "Reaper"}));
  EXPECT_EQ(PROJECT_EXTENSIONS,
            QStringList({".logicx", ".als", ".bwproject", ".ptx", ".cpr", ".flp", ".rpp"}));
}

TEST(DawRegistry, NormalisesPathsLexically) {
  // Works on the text alone: .. above a relative start is kept, .. at / stays at /, and an empty
  // path becomes the current directory.
  EXPECT_EQ(normalize_path_lexically("/a//b/./c/../d/"), "/a/b/d");
  EXPECT_EQ(normalize_path_lexically("a/../../b"), "../b");
  EXPECT_EQ(normalize_path_lexically("/.."), "/");
  EXPECT_EQ(normalize_path_lexically(""), ".");
}

}  // namespace
}  // namespace tracknook
