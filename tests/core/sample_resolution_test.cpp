/*
 * Tests locate_sample, which turns a sample path stored in a project into a location plus a found,
 * missing or unknown state. It asks an is_file callback instead of the disk. Each case gives the
 * project path, the stored path and the expected result. The cases cover absolute and relative
 * paths, projects and packages moved to a new folder, Windows separators, climbing out with ..,
 * and DAW placeholders.
 */
#include "core/machine/sample_resolution.h"

#include <gtest/gtest.h>

#include <QSet>

namespace tracknook {
namespace {

// The disk as a set of files, so each case says exactly what exists.
TEST(SampleResolution, FindsStoredPathsAndMovedProjectsFiles) {
  // The fake disk holds the moved projects' files only at their new places.
  const QSet<QString> disk = {
      "/lib/kick.wav",                                 // still where the project said
      "/new/Song Project/Samples/Imported/snare.wav",  // moved with the project
      "/new/Song Project/Samples/clap.wav",
      "/new/Tune.logicx/Audio Files/take.wav",
      "/new/Beat/Data/hat.wav",
  };
  const auto is_file = [&](const QString& path) { return disk.contains(path); };
  // When nothing is found, the result keeps the absolute or project-relative path with the state
  // missing; a placeholder gives an empty path and unknown.
  const struct {
    const char* name;
    const char* project;
    const char* stored;
    SampleLocation expected;
  } cases[] = {
      {"absolute, present",
       "/new/Song Project/Song.als",
       "/lib/kick.wav",
       {"/lib/kick.wav", SampleState::found}},
      {"relative, present",
       "/new/Song Project/Song.als",
       "Samples/clap.wav",
       {"/new/Song Project/Samples/clap.wav", SampleState::found}},
      {"absolute, project moved: below its old folder",
       "/new/Song Project/Song.als",
       "/Users/old/Music/Song Project/Samples/Imported/snare.wav",
       {"/new/Song Project/Samples/Imported/snare.wav", SampleState::found}},
      {"Windows path of a moved project",
       "/new/Song Project/Song.als",
       "C:\\Users\\old\\Song Project\\Samples\\Imported\\snare.wav",
       {"/new/Song Project/Samples/Imported/snare.wav", SampleState::found}},
      {"package moved",
       "/new/Tune.logicx",
       "/Volumes/Old/Tune.logicx/Audio Files/take.wav",
       {"/new/Tune.logicx/Audio Files/take.wav", SampleState::found}},
      {"folder renamed: the tail still names it",
       "/new/Beat/Beat.flp",
       "/old/Beat v1/Data/hat.wav",
       {"/new/Beat/Data/hat.wav", SampleState::found}},
      {"missing",
       "/new/Song Project/Song.als",
       "/lib/gone.wav",
       {"/lib/gone.wav", SampleState::missing}},
      {"missing relative",
       "/new/Song Project/Song.als",
       "Samples/gone.wav",
       {"/new/Song Project/Samples/gone.wav", SampleState::missing}},
      {"no escaping the folder",
       "/new/Song Project/Song.als",
       "../../lib/kick.wav",
       {"/lib/kick.wav", SampleState::found}},
      {"a DAW's placeholder",
       "/new/Beat/Beat.flp",
       "%FLStudioFactoryData%\\Data\\hat.wav",
       {"", SampleState::unknown}},
  };
  // In the renamed-folder case, the tail Data/hat.wav is found below the project's folder even
  // though the old folder name differs; the relative ../.. case resolves to /lib/kick.wav.
  for (const auto& c : cases)
    EXPECT_EQ(locate_sample(c.project, c.stored, is_file), c.expected) << c.name;
}

}  // namespace
}  // namespace tracknook
