/*
 * Tests for choosing a project's audio file. Each row of a case table builds a throwaway folder
 * tree with Tree, calls find_best_audio with the project's full path and a DAW key, and compares
 * the answer with the expected file joined onto the tree's root. The remaining tests call the
 * internal helpers directly and pin down their pieces: reading modification times, listing sibling
 * projects and subfolders, ranking candidates, normalising names, matching them on word
 * boundaries, marker priorities and finding dates in names.
 */
#include "audio/audio_source.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>

#include "audio/audio_source_internal.h"

// Readable failure messages.
void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace tracknook {
namespace {

// Seconds since the epoch given to every file by default; the time test offsets it (+10, -1000) so
// that only the relative order of times matters.
constexpr qint64 BASE_TIME = 1'700'000'000;

// A folder tree in a temporary directory. An entry ending in "/" is a folder; every file gets the
// same modification time unless a test sets another, so that only names decide.
class Tree {
 public:
  // Entries are relative to the temporary root and may be nested; both branches create any missing
  // parent folders, so a file like "Bounces/master.wav" needs no separate folder entry.
  explicit Tree(const QStringList& entries) {
    for (const QString& entry : entries) {
      if (entry.endsWith(u'/')) {
        // mkpath also succeeds when the folder already exists, so entries that repeat a folder are
        // harmless.
        QDir(dir_.path()).mkpath(entry);
      } else {
        // Files made here all share BASE_TIME; tests that need different times call write again
        // afterwards.
        write(entry, BASE_TIME);
      }
    }
  }

  // Joins onto the temporary root; tests pass an empty string to refer to the root folder itself.
  QString path(const QString& relative) const { return dir_.filePath(relative); }

  // Writes one byte and stamps the modification time. Because ASSERT_* only returns from this void
  // function, a failure here is reported but the calling test goes on running. It is const because
  // only the disk changes, not the object.
  void write(const QString& relative, qint64 mtime) const {
    const QString file_path = path(relative);
    // Creates the parent folder first, since QFile::open does not create missing directories.
    QDir().mkpath(QFileInfo(file_path).path());
    QFile file(file_path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << file_path.toStdString();
    file.write("x");
    ASSERT_TRUE(
        file.setFileTime(QDateTime::fromSecsSinceEpoch(mtime), QFileDevice::FileModificationTime));
  }

 private:
  // Removed with its contents when the Tree is destroyed, so each case starts from an empty
  // folder; it also makes Tree non-copyable.
  QTemporaryDir dir_;
};

struct FolderCase {
  // Becomes the test's name suffix through the INSTANTIATE lambda, so it must stay a valid, unique
  // identifier.
  const char* name;
  QStringList entries;
  // Relative to the tree; it may name a missing folder (the "Gone/" rows) to test unlistable
  // project folders.
  QString project;
  // May be empty or unknown, in which case the rows show the key being taken from the project's
  // extension.
  QString daw;
  QString expected;  // relative path, or empty for none
};

// Makes gtest print the case name, not the raw bytes of the struct, when a parameterised case
// fails.
void PrintTo(const FolderCase& c, std::ostream* out) {
  *out << c.name;
}

class FindBestAudio : public testing::TestWithParam<FolderCase> {};

TEST_P(FindBestAudio, ChoosesTheExpectedFile) {
  const FolderCase& c = GetParam();
  const Tree tree(c.entries);
  // The result is an optional full path, so the comparison below needs the exact string that
  // Tree::path builds, not merely the same file.
  const std::optional<QString> found = find_best_audio(tree.path(c.project), c.daw);
  if (c.expected.isEmpty()) {
    EXPECT_EQ(found, std::nullopt);
  } else {
    EXPECT_EQ(found, tree.path(c.expected));
  }
}

// One row per case: name, entries of the project folder, project, DAW key, expected file.
// clang-format off
const FolderCase FOLDER_CASES[] = {
    // Ranking of named files.
    {"DatedBeatsExact", {"Song.als", "Song.wav", "Song 2024-01-05.wav"},
     "Song.als", "Ableton", "Song 2024-01-05.wav"},
    {"LaterDateBeatsEarlier", {"Song.als", "Song 2023-12-31 master.wav", "Song 01.02.2024 demo.wav"},
     "Song.als", "Ableton", "Song 01.02.2024 demo.wav"},
    {"ExactBeatsMarker", {"Song.als", "Song.wav", "Song master.wav"},
     "Song.als", "Ableton", "Song.wav"},
    {"MasterBeatsMix", {"Song.als", "Song mix.wav", "Song master.wav"},
     "Song.als", "Ableton", "Song master.wav"},
    {"NoMarkerBeatsDemo", {"Song.als", "Song alt.wav", "Song demo.wav"},
     "Song.als", "Ableton", "Song alt.wav"},
    {"MmmBeatsNoMarker", {"Song.als", "Song alt.wav", "Song mmm.wav"},
     "Song.als", "Ableton", "Song mmm.wav"},
    {"NamedBeatsBetterGeneric", {"Song.als", "Song demo.wav", "master.wav"},
     "Song.als", "Ableton", "Song demo.wav"},
    {"ExtensionAnyCase", {"Song.als", "Song.FLAC", "Song.mid"},
     "Song.als", "Ableton", "Song.FLAC"},
    {"HiddenFileLikeAnyOther", {"Song.als", "._Song.wav"},
     "Song.als", "Ableton", "._Song.wav"},

    // Word boundaries and scripts.
    {"RemixOfSongNamesTheProject", {"Song.als", "Remix of Song.wav"},
     "Song.als", "Ableton", "Remix of Song.wav"},
    {"SongbirdDoesNot", {"Song.als", "Songbird.wav"}, "Song.als", "Ableton", ""},
    {"CjkPlainContainment", {"夜曲.als", "夜曲mix.wav"}, "夜曲.als", "Ableton", "夜曲mix.wav"},
    {"KanaFollowsBoundaries", {"うた.als", "うたmix.wav"}, "うた.als", "Ableton", ""},
    {"KanaWithSpace", {"うた.als", "うた mix.wav"}, "うた.als", "Ableton", "うた mix.wav"},
    {"FullWidthAndFolding", {"STRASSE.als", "Ｓｔｒａße mix.wav"},
     "STRASSE.als", "Ableton", "Ｓｔｒａße mix.wav"},

    // Generic files: a marker, one project, no sibling named.
    {"GenericWithOneProject", {"Song.als", "master.wav", "mix.wav", "final.wav"},
     "Song.als", "Ableton", "master.wav"},
    {"FinalIsNeverACandidate", {"Song.als", "final.wav"}, "Song.als", "Ableton", ""},
    {"GenericRefusedWithTwoProjects", {"Song.als", "Other.als", "master.wav"},
     "Song.als", "Ableton", ""},
    {"SameNameTwiceRefusesGeneric", {"Song.als", "Song.flp", "master.wav"},
     "Song.als", "Ableton", ""},
    {"BackupIsNoSibling", {"Song.als", "Song [2].bwproject", "._Old.als", "master.wav"},
     "Song.als", "Ableton", "master.wav"},
    {"FolderNamedLikeFileProjectIsNoSibling", {"Song.als", "Other.als/", "master.wav"},
     "Song.als", "Ableton", "master.wav"},
    // A project whose name normalises to nothing has no named files and is left out of the
    // sibling list, so it takes a generic file only when one other project stands beside it.
    {"EmptyProjectNameHasNoNamedFiles", {"!!!.als", "Other.als", "!!!.wav", "demo.wav"},
     "!!!.als", "Ableton", "demo.wav"},
    {"EmptyProjectNameAlone", {"!!!.als", "master.wav"}, "!!!.als", "Ableton", ""},
    {"SiblingNamedGenericDropped", {"!!!.als", "Other.als", "Other master.wav", "demo.wav"},
     "!!!.als", "Ableton", "demo.wav"},

    // Cascade.
    {"CascadeStopsAtBounceLevel", {"Song.als", "Other.als", "Bounces/master.wav", "Song.wav"},
     "Song.als", "Ableton", ""},
    {"CascadeBounceGenericWithOneProject", {"Song.als", "Bounces/master.wav", "Song.wav"},
     "Song.als", "Ableton", "Bounces/master.wav"},
    {"CascadeAnyBounceFolderName",
     {"Song.als", "Song.wav", "My Bounced Files/Song mix.wav", "MYBOUNCE/Song demo.wav"},
     "Song.als", "Ableton", "My Bounced Files/Song mix.wav"},
    {"CascadeProjectFolderBeforeSamples", {"Song.bwproject", "Song demo.wav", "Samples/Song.wav"},
     "Song.bwproject", "Bitwig", "Song demo.wav"},
    {"CascadeSamplesBeforeOthers", {"Song.als", "Samples/Song.wav", "Stems/Song.wav"},
     "Song.als", "Ableton", "Samples/Song.wav"},
    {"CascadeOtherFoldersPooled", {"Song.ptx", "Stems/Song mix.wav", "Audio/Song master.wav"},
     "Song.ptx", "ProTools", "Audio/Song master.wav"},
    {"CascadeSkipsLogicPackage", {"Song.als", "Old.logicx/Song.wav"}, "Song.als", "Ableton", ""},
    {"CascadeLogicSuffixExactCase", {"Song.als", "Old.LOGICX/Song.wav"},
     "Song.als", "Ableton", "Old.LOGICX/Song.wav"},
    {"CascadeDoesNotRecurse", {"Song.als", "Stems/Deep/Song.wav", "Bounces/Old/Song.wav"},
     "Song.als", "Ableton", ""},
    {"UnknownKeyFallsBackToExtension", {"Song.cpr", "master.wav"}, "Song.cpr", "Renoise", ""},
    {"EmptyKeyFallsBackToExtension", {"Song.cpr", "master.wav"}, "Song.cpr", "", ""},
    // Without a definition the project is no sibling of itself, so only named files qualify.
    {"NoDefinitionUsesCascade", {"Song.xyz", "Bounces/Song.wav", "Song.wav"},
     "Song.xyz", "", "Bounces/Song.wav"},
    {"NoDefinitionRefusesGeneric", {"Song.xyz", "master.wav"}, "Song.xyz", "", ""},

    // Export folders of the beta formats.
    {"BetaLooseGenericNeverChosen", {"Song.cpr", "master.wav"}, "Song.cpr", "Cubase", ""},
    {"BetaExportFolderAnyCase", {"Song.cpr", "EXPORTS/master.wav"},
     "Song.cpr", "Cubase", "EXPORTS/master.wav"},
    {"BetaExportGenericNeedsOneProject", {"Song.cpr", "Other.cpr", "Exports/master.wav"},
     "Song.cpr", "Cubase", ""},
    {"BetaLooseNamedChosen", {"Song.flp", "Song.wav", "master.wav"},
     "Song.flp", "FLStudio", "Song.wav"},
    {"BetaFoldersCompeteOnKeys", {"Song.cpr", "Bounce/Song.wav", "Export/Song 2023-05-01.wav"},
     "Song.cpr", "Cubase", "Export/Song 2023-05-01.wav"},
    {"BetaOnlyListedFolders", {"Song.flp", "Mixdown/Song.wav", "Bounces/Old/Song.wav"},
     "Song.flp", "FLStudio", ""},
    {"BetaFormatOwnFolders", {"Song.cpr", "Mixdown/Song.wav"},
     "Song.cpr", "Cubase", "Mixdown/Song.wav"},

    // Logic: the bounce folder inside the package only.
    {"LogicInsidePackage", {"Song.logicx/bounces/Song mix.wav", "Song.wav", "Bounces/Song.wav"},
     "Song.logicx", "Logic", "Song.logicx/bounces/Song mix.wav"},
    {"LogicIgnoresAudioBesidePackage", {"Song.logicx/", "Song.wav", "master.wav"},
     "Song.logicx", "Logic", ""},
    {"LogicKeyFromPackageName", {"Song.logicx/bounces/master.wav"},
     "Song.logicx", "", "Song.logicx/bounces/master.wav"},
    {"LogicBouncesInAnyCase", {"Song.logicx/Bounces/Song.wav"},
     "Song.logicx", "Logic", "Song.logicx/Bounces/Song.wav"},
    {"LogicExactNameBeforeOtherCase",
     {"Song.logicx/bounces/Song mix.wav", "Song.logicx/Bounces/Song.wav"},
     "Song.logicx", "Logic", "Song.logicx/bounces/Song mix.wav"},
    {"LogicTwoOtherCasesGiveNone", {"Song.logicx/Bounces/Song.wav", "Song.logicx/BOUNCES/Song.wav"},
     "Song.logicx", "Logic", ""},

    // Unlistable project folders.
    {"MissingFolderCascade", {}, "Gone/Song.als", "Ableton", ""},
    {"MissingFolderBeta", {}, "Gone/Song.cpr", "Cubase", ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Folders, FindBestAudio, testing::ValuesIn(FOLDER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Two files that differ only in time resolve to the one written 10 seconds later; adding a
// "master" file 1000 seconds older then wins anyway, showing that time decides only after names
// and markers tie.
TEST(FindBestAudioTimes, NewestDecidesOnlyBetweenOtherwiseEqualFiles) {
  const Tree tree({"Song.als"});
  tree.write("Song v1.wav", BASE_TIME);
  tree.write("Song v2.wav", BASE_TIME + 10);
  EXPECT_EQ(find_best_audio(tree.path("Song.als"), "Ableton"), tree.path("Song v2.wav"));

  tree.write("Song master.wav", BASE_TIME - 1000);
  EXPECT_EQ(find_best_audio(tree.path("Song.als"), "Ableton"), tree.path("Song master.wav"));
}

// QFile::link(target, link) here points both links at targets that do not exist.
TEST(FindBestAudioLinks, DanglingLinksAreNeitherAudioNorErrors) {
  const Tree tree({"Song.als", "Song.wav"});
  ASSERT_TRUE(QFile::link(tree.path("nowhere.wav"), tree.path("Song mix.wav")));
  ASSERT_TRUE(QFile::link(tree.path("nowhere"), tree.path("Exports")));
  // The dangling "Song mix.wav" would otherwise outrank nothing here, but it must neither be
  // returned nor stop the search, and the dangling "Exports" must not be listed as a folder.
  EXPECT_EQ(find_best_audio(tree.path("Song.als"), "Ableton"), tree.path("Song.wav"));
}

// The answer keeps the link's path ("Exports/...") and does not resolve it to the "elsewhere"
// target.
TEST(FindBestAudioLinks, LinkedFilesAndFoldersAreFollowed) {
  const Tree tree({"Song.cpr", "elsewhere/Song mix.wav"});
  ASSERT_TRUE(QFile::link(tree.path("elsewhere"), tree.path("Exports")));
  EXPECT_EQ(find_best_audio(tree.path("Song.cpr"), "Cubase"), tree.path("Exports/Song mix.wav"));
}

// A Latin-1 name on a Linux disk would give a path that cannot be opened; it is left out.
TEST(FindBestAudioNames, NamesThatAreNotUtf8AreSkippedWithOneLine) {
  // The raw byte 0xE9 is appended after encodeName, so the file name on disk is not valid UTF-8
  // and could not have come from a QString.
  const Tree tree({"Song.als", "Song mix.wav"});
  ASSERT_TRUE(
      std::ofstream(QFile::encodeName(tree.path("Song master")).toStdString() + "\xe9.wav").good());
  // Capture must begin before the call so that the skip notice it prints to stdout can be compared
  // in full below.
  testing::internal::CaptureStdout();
  EXPECT_EQ(find_best_audio(tree.path("Song.als"), "Ableton"), tree.path("Song mix.wav"));
  // Exactly one line names the folder, even though only one bad name was found.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[!] Audio Source Skipped: names that are not valid UTF-8 in '" +
                QFileInfo(tree.path("Song.als")).path().toStdString() + "'\n");
}

// What happens to a file deleted between a folder's listing and its time being read.
TEST(ModificationTime, AFileThatIsGoneRaisesTheVanishedError) {
  // A present file gives a positive time; a missing one throws AudioFileVanished instead of
  // returning a sentinel value.
  const Tree tree({"Song.wav"});
  EXPECT_GT(_modification_time(tree.path("Song.wav")), 0);
  EXPECT_THROW(_modification_time(tree.path("Gone.wav")), AudioFileVanished);
}

// Only project files and project packages count: the bracketed backup, the name that normalises to
// nothing, the text file and the plain folder are all left out, and the names come back
// normalised.
TEST(SiblingProjectNames, ListsRealProjectsAndFallsBackToTheProjectItself) {
  const Tree tree({"Song.als", "Other Tune.flp", "Pack.logicx/", "Song [1].bwproject", "!!!.als",
                   "notes.txt", "Sub/"});
  // Sorted because folder listing order is not fixed.
  QStringList names = _sibling_project_names(tree.path(""), tree.path("Song.als"));
  names.sort();
  EXPECT_EQ(names, QStringList({"other tune", "pack", "song"}));

  // When the folder cannot be listed, the list falls back to the project's own normalised name,
  // even when that name is empty.
  EXPECT_EQ(_sibling_project_names(tree.path("Gone"), tree.path("Gone/My_Song.als")),
            QStringList({"my song"}));
  EXPECT_EQ(_sibling_project_names(tree.path("Gone"), tree.path("Gone/!!!.als")),
            QStringList({""}));
}

// Only subfolder names are returned; a missing path and a path to a file both give an empty list
// rather than an error.
TEST(SafeListdir, GivesFoldersOnlyAndNothingForUnlistable) {
  const Tree tree({"a.wav", "Bounces/", "Stems/"});
  QStringList names = _safe_listdir(tree.path(""));
  names.sort();
  EXPECT_EQ(names, QStringList({"Bounces", "Stems"}));
  EXPECT_TRUE(_safe_listdir(tree.path("Gone")).isEmpty());
  EXPECT_TRUE(_safe_listdir(tree.path("a.wav")).isEmpty());
  // Collecting from a path that is a file likewise gives no named candidates.
  EXPECT_TRUE(_collect_from_dir(tree.path("a.wav"), "a", {"a"}).named.empty());
}

// Keys compare as tuples and the smaller one wins; the negated date and negated third field put
// later values first.
TEST(SelectBest, NamedAlwaysWinsAndTiesGoToTheFirst) {
  const std::vector<NamedCandidate> named = {{{0, 1, 4, -5.0}, "first"},
                                             {{0, 1, 4, -5.0}, "second"}};
  const std::vector<GenericCandidate> generic = {{{0, -20240101, -9.0}, "generic"}};
  // A named candidate beats a generic one even though the generic key is smaller.
  EXPECT_EQ(_select_best(named, generic, {"song"}), "first");

  const std::vector<GenericCandidate> tied = {
      {{1, 0, -1.0}, "g1"}, {{1, 0, -1.0}, "g2"}, {{0, 0, -1.0}, "g3"}};
  // With equal keys the earlier entry is kept, so g3 wins on its smaller first field and g1 wins
  // the tie with g2. Omitting the flag permits generic files.
  EXPECT_EQ(_select_best({}, tied, {"song"}), "g3");
  EXPECT_EQ(_select_best({}, {tied[0], tied[1]}, {"song"}), "g1");
}

// A generic file is returned only when permitted and when the sibling list holds exactly one name.
TEST(SelectBest, GenericNeedsPermissionAndExactlyOneSibling) {
  const std::vector<GenericCandidate> generic = {{{0, 0, 0.0}, "master.wav"}};
  EXPECT_EQ(_select_best({}, generic, {"song"}, true), "master.wav");
  EXPECT_EQ(_select_best({}, generic, {"song"}, false), std::nullopt);
  EXPECT_EQ(_select_best({}, generic, {}, true), std::nullopt);
  // The same name listed twice counts as two projects, so the generic file is refused.
  EXPECT_EQ(_select_best({}, generic, {"song", "song"}, true), std::nullopt);
  EXPECT_EQ(_select_best({}, {}, {"song"}, true), std::nullopt);
}

// Within named files a date outranks an exact match; within generic files the "master" marker
// outranks a later-dated "mix", and among the two masters the later date wins.
TEST(SelectBest, DateOutranksMatchAndGenericMarkerOutranksDate) {
  const Tree tree({"Song 2020-01-01 demo.wav", "Song.wav", "mix 2024-01-01.wav",
                   "master 2019-01-01.wav", "master 2020-06-01.wav"});
  // Gathers both pools from one folder for project name "song", which is its own only sibling.
  const CandidatePools pools = _collect_from_dir(tree.path(""), "song", {"song"});
  EXPECT_EQ(_select_best(pools.named, {}, {"song"}), tree.path("Song 2020-01-01 demo.wav"));
  EXPECT_EQ(_select_best({}, pools.generic, {"song"}), tree.path("master 2020-06-01.wav"));
}

// The cases show case folding (ß becomes ss, final sigma becomes σ, ǅ becomes dž), compatibility
// forms being unfolded (the ligature, the Roman numeral, the superscript, full-width letters), an
// accent combined into é, and any run of non-letters and non-digits, including an uncombinable
// mark, becoming one space with none at the ends; digits of other scripts are kept.
TEST(NormalizeName, FoldsAndKeepsOnlyLettersAndNumbers) {
  const std::pair<QString, QString> cases[] = {
      {"Song_Final (MIX) take 2", "song final mix take 2"},
      {"!!!", ""},
      {"", ""},
      {"  Straße\t–  Ｍｉｘ  ", "strasse mix"},
      {"ﬁnal Ⅻ ²", "final xii 2"},
      {"Cafe\u0301 x\u0302y", "café x y"},
      {"夜曲_v٣", "夜曲 v٣"},
      {"ΣΊΣΥΦΟΣ", "σίσυφοσ"},
      {"ǅemo", "džemo"},
  };
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(_normalize_name(input), expected) << input.toStdString();
}

// A hit counts only when neither neighbouring character is a letter. Digits never block, and CJK
// ideographs neither block nor are blocked, while kana and letters outside the BMP do block. Every
// hit, overlapping ones included, is tried, and an empty haystack or needle never matches.
TEST(ContainsName, LettersBlockHitsOtherCharactersDoNot) {
  struct Case {
    QString haystack;
    QString needle;
    bool expected;
  };
  const Case cases[] = {
      {"remix of song", "song", true},
      {"songbird", "song", false},
      {"songs", "song", false},
      {"mix2", "mix", true},
      {"2mix", "mix", true},
      {"remix", "mix", false},
      {"remastered", "mastered", false},
      {"mix", "mix", true},
      {"", "mix", false},
      {"mix", "", false},
      {"ba1a1a", "a1a", true},            // the second, overlapping hit counts
      {"xaaa", "aa", false},              // every hit touches a letter
      {"\U00020000song", "song", false},  // a letter outside the BMP blocks too
      {"夜曲mix", "夜曲", true},
      {"a㐀b", "㐀", true},
      {"うたmix", "うた", false},
      {"うた mix", "うた", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(_contains_name(c.haystack, c.needle), c.expected)
        << c.haystack.toStdString() << " / " << c.needle.toStdString();
  }
}

// Project priority is 0 for an exact name and 1 for a contained one; a name blocked by letters or
// an empty name gives none.
TEST(NameAndMarkerPriority, FollowTheTables) {
  EXPECT_EQ(_project_name_priority("song", "song"), 0);
  EXPECT_EQ(_project_name_priority("song mix", "song"), 1);
  EXPECT_EQ(_project_name_priority("songbird", "song"), std::nullopt);
  EXPECT_EQ(_project_name_priority("", ""), std::nullopt);
  EXPECT_EQ(_project_name_priority("song", ""), std::nullopt);

  // Markers use the same boundary rules, so "remastered" has none, and "final" has no priority at
  // all; lower numbers rank higher.
  const std::pair<QString, std::optional<int>> markers[] = {
      {"demo master", 0},
      {"mastering", 0},
      {"song mixed down", 1},
      {"mix2", 1},
      {"mmo mmm", 2},
      {"mmm", 3},
      {"demo", 5},
      {"remastered", std::nullopt},
      {"final", std::nullopt},
  };
  for (const auto& [stem, expected] : markers)
    EXPECT_EQ(_export_marker_priority(stem), expected) << stem.toStdString();

  // Matching uses containment, so "another" does not match "other".
  EXPECT_TRUE(_matches_any_project("other master", {"song", "other"}));
  EXPECT_FALSE(_matches_any_project("another master", {"song", "other"}));
  EXPECT_FALSE(_matches_any_project("master", {}));
}

// The largest valid date wins among year-first, month-first and eight-digit forms with dots,
// dashes, underscores, ideographic or no-break spaces. A digit of any script touching the match, a
// doubled separator or an impossible day rejects it; Arabic-Indic digits are read, full-width ones
// are not, and the final extension is never searched.
TEST(DateFromFilename, FindsTheLargestValidDate) {
  const std::pair<QString, std::optional<int>> cases[] = {
      {"Song 2024-03-15 master.wav", 20240315},
      {"Song 03.15.2024.wav", 20240315},
      {"Song 2024-13-01.wav", std::nullopt},
      {"Take 20240315 vs 2023_12_31.wav", 20240315},
      {"01-02-2023 then 2023-12-31.wav", 20231231},
      {"2024-0315.wav", 20240315},
      {"Leap 2024-02-29.wav", 20240229},
      {"Leap 2023-02-29.wav", std::nullopt},
      {"Leap 02-29-2000.wav", 20000229},
      {"April 2024-04-31.wav", std::nullopt},
      {"2024--03-15.wav", std::nullopt},
      {"120240315.wav", std::nullopt},
      {"202403150.wav", std::nullopt},
      {"2024.03.15.wav", 20240315},
      {"Song.20240315", std::nullopt},  // the last extension is never searched
      {"Song 2024-0٣-1٥.wav", 20240315},
      {"Song ٣2024-03-15.wav", std::nullopt},
      {"Song 2024-03-15٣.wav", std::nullopt},
      {"Song 2024\u300003\u300015.wav", 20240315},
      {"Song 2024\u00a003\u00a015.wav", 20240315},
      {"Song ２０２４-０３-１５.wav", std::nullopt},
      {"Song.wav", std::nullopt},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(_date_from_filename(name), expected) << name.toStdString();
}

// Leap years follow the century rule (2100 is not one), and month and day must be in calendar
// range.
TEST(ValidDateValue, AcceptsOnlyCalendarDates) {
  EXPECT_EQ(_valid_date_value("2024", "02", "29"), 20240229);
  EXPECT_EQ(_valid_date_value("2100", "02", "29"), std::nullopt);
  EXPECT_EQ(_valid_date_value("2024", "00", "10"), std::nullopt);
  EXPECT_EQ(_valid_date_value("2024", "12", "32"), std::nullopt);
  EXPECT_EQ(_valid_date_value("2024", "12", "00"), std::nullopt);
  // Full-width and Arabic-Indic digits are accepted as values here, so their rejection in file
  // names must come from the search, not from this check.
  EXPECT_EQ(_valid_date_value("２０２４", "٠٣", "15"), 20240315);
  EXPECT_EQ(_valid_date_value("20x4", "03", "15"), std::nullopt);
}

}  // namespace
}  // namespace tracknook
