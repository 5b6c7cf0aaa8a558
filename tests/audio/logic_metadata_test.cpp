/*
 * Checks reading stated tempo and key from Logic metadata property lists. Good lists come from the
 * logic_metadata fixture and libplist, and each case is read once in binary and once in XML form
 * through logic_metadata_from_bytes. Hand-built binary lists test a self-referencing object and an
 * impossible element count; other bad inputs include wrong types, out-of-range tempos, deep XML
 * nesting and oversized input, all expected to throw ProjectFileError. Last, read_logic_project is
 * checked for choosing among a package's alternatives by file modification time.
 */
#include "audio/project_files/logic_metadata.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include "audio/project_file_fixtures.h"

namespace tracknook {
namespace {

using test::logic_metadata;
using test::plist_bytes;

TEST(LogicMetadata, ReadsTempoAndKeyOfBinaryAndXmlLists) {
  struct Case {
    const char* name;
    QByteArray (*make)(bool binary);
    StatedValues values;
  };
  // Keys come back as a root name plus "Maj" or "Min", with sharps given as flats (F# minor reads
  // as "Gb Min"). A key with no mode counts as not stated, and so does C major, while C minor
  // stays stated.
  const Case cases[] = {
      {"tempo and key",
       [](bool b) { return logic_metadata(120.0, "A", "minor", b); },
       {"120", "A Min"}},
      {"fractional tempo, sharp key",
       [](bool b) { return logic_metadata(92.5, "F#", "minor", b); },
       {"92.5", "Gb Min"}},
      {"flat key, capitalised mode",
       [](bool b) { return logic_metadata(100.0, "Bb", "Major", b); },
       {"100", "Bb Maj"}},
      {"C major is Logic's default and counts as not stated",
       [](bool b) { return logic_metadata(128.0, "C", "major", b); },
       {"128", std::nullopt}},
      {"C minor is stated",
       [](bool b) { return logic_metadata(128.0, "C", "minor", b); },
       {"128", "C Min"}},
      {"key without a mode",
       [](bool b) { return logic_metadata(128.0, "D", nullptr, b); },
       {"128", std::nullopt}},
      {"integer tempo",
       [](bool b) {
         // An unsigned integer tempo is accepted as well as a real one and is written without a
         // fraction, as "135".
         plist_t dict = plist_new_dict();
         plist_dict_set_item(dict, "BeatsPerMinute", plist_new_uint(135));
         return plist_bytes(dict, b);
       },
       {"135", std::nullopt}},
      {"nothing stated",
       [](bool b) { return logic_metadata(std::nullopt, nullptr, nullptr, b); },
       {}},
  };
  for (const Case& c : cases) {
    for (const bool binary : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (binary ? " (binary)" : " (XML)"));
      EXPECT_EQ(logic_metadata_from_bytes(c.make(binary)), c.values);
    }
  }
}

// A binary list whose only object is an array holding itself.
QByteArray cyclic_list() {
  QByteArray bytes("bplist00");
  bytes += QByteArray("\xA1\x00", 2);  // object 0: an array of one reference, to object 0
  bytes += QByteArray("\x08", 1);      // offset table: object 0 at byte 8
  QByteArray trailer(32, '\0');
  trailer[6] = 1;    // offset size
  trailer[7] = 1;    // reference size
  trailer[15] = 1;   // object count
  trailer[31] = 10;  // offset table at byte 10
  // The array refers to itself, so a reader that follows references without noticing the cycle
  // would never finish; it must throw instead.
  return bytes + trailer;
}

// A binary list whose one array claims billions of elements.
QByteArray huge_count_list() {
  // Object 0 takes the seven bytes from offset 8, so the offset table starts at 15. The array's
  // claimed count is far beyond what the file could hold, and it must be rejected, not allocated.
  QByteArray bytes("bplist00");
  bytes += QByteArray("\xAF\x12\x7F\xFF\xFF\xFF\x00", 7);
  bytes += QByteArray("\x08", 1);
  QByteArray trailer(32, '\0');
  trailer[6] = 1;
  trailer[7] = 1;
  trailer[15] = 1;
  trailer[31] = 15;
  return bytes + trailer;
}

TEST(LogicMetadata, BadListsAreErrors) {
  const QByteArray good = logic_metadata(120.0, "A", "minor");
  plist_t array = plist_new_array();
  plist_array_append_item(array, plist_new_real(120.0));
  plist_t text_tempo = plist_new_dict();
  plist_dict_set_item(text_tempo, "BeatsPerMinute", plist_new_string("120"));
  // Nesting deep enough to exhaust an ordinary thread's stack in a recursive parser.
  const QByteArray deep_xml =
      "<?xml version=\"1.0\"?><plist version=\"1.0\">" + QByteArray("<array>").repeated(140000);
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // Each entry must fail as a whole. A text tempo is refused even though its digits are a valid
  // number, and a tempo of 5000 is out of range just as 0 is. Input one byte over
  // MAX_LOGIC_METADATA_BYTES throws whatever its content.
  const Case cases[] = {
      {"empty", {}},
      {"truncated binary list", good.left(good.size() - 10)},
      {"garbage", "\x00\x01\x02 not a property list"},
      {"not a dictionary", plist_bytes(array, true)},
      {"tempo as text", plist_bytes(text_tempo, false)},
      {"tempo of zero", logic_metadata(0.0, nullptr, nullptr)},
      {"tempo beyond any DAW", logic_metadata(5000.0, nullptr, nullptr)},
      {"cycle", cyclic_list()},
      {"huge count", huge_count_list()},
      {"deep nesting", deep_xml},
      {"larger than the limit", QByteArray(MAX_LOGIC_METADATA_BYTES + 1, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(logic_metadata_from_bytes(c.bytes), ProjectFileError);
  }
}

void set_modified(const QString& path, const QDateTime& time) {
  QFile file(path);
  // setFileTime works only on an open file, hence the read-write open before it.
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

TEST(LogicMetadata, ReadsTheAlternativeSavedLast) {
  QTemporaryDir dir;
  const QString package = dir.filePath("Song.logicx");
  const QDateTime earlier = QDateTime::currentDateTime().addDays(-2);
  const QDateTime later = earlier.addDays(1);
  ASSERT_TRUE(test::write_logic_alternative(package, "000", logic_metadata(90.0, "E", "minor")));
  ASSERT_TRUE(test::write_logic_alternative(package, "001", logic_metadata(100.0, "E", "minor")));
  ASSERT_TRUE(test::write_logic_alternative(package, "002", logic_metadata(110.0, "E", "minor")));
  // This junk file is written last, so its time is now, newer than all three alternatives, yet it
  // is never the one chosen.
  ASSERT_TRUE(test::write_file(package + "/Alternatives/notes/MetaData.plist", "junk"));
  set_modified(package + "/Alternatives/000/MetaData.plist", later);
  set_modified(package + "/Alternatives/001/MetaData.plist", earlier);
  set_modified(package + "/Alternatives/002/MetaData.plist", earlier);
  // The alternative with the newest modification time wins even though 000 is the lowest name.
  EXPECT_EQ(read_logic_project(package), (StatedValues{"90", "E Min"}));

  set_modified(package + "/Alternatives/000/MetaData.plist", earlier);
  // With all three at the same time, the last name, 002, wins.
  EXPECT_EQ(read_logic_project(package), (StatedValues{"110", "E Min"})) << "same time: 002";

  const QString bare = dir.filePath("Bare.logicx");
  ASSERT_TRUE(QDir().mkpath(bare + "/Alternatives/000"));
  // A package whose alternative folder holds no metadata has no newest file, and reading it gives
  // empty values instead of an error.
  EXPECT_EQ(newest_logic_metadata(bare), std::nullopt);
  EXPECT_EQ(read_logic_project(bare), StatedValues{});
}

}  // namespace
}  // namespace tracknook
