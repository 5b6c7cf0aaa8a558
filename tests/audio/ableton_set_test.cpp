/*
 * Checks the Ableton set tempo reader through its three entry points: bytes in memory, a readable
 * device with a size limit, and a file path. Each good case is read both gzip-compressed and as
 * plain XML and must give the same answer. The tempo that counts is the one in the mixer of the
 * master or main track's device chain. Tempos on other tracks, on the pre-hear track or among the
 * master's devices are ignored. Damaged or unexpected input throws ProjectFileError, while a set
 * that simply has no master tempo gives no value.
 */
#include "audio/project_files/ableton_set.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

#include "audio/project_file_fixtures.h"
#include "audio/project_files/project_file_error.h"

namespace tracknook {
namespace {

using test::ableton_set;
using test::gzip;

// A MIDI track whose own devices carry a tempo parameter, as a tempo-synced device does.
const QByteArray TRACK_WITH_TEMPO =
    "<MidiTrack Id=\"1\"><DeviceChain><Mixer><Tempo><Manual Value=\"90\"/></Tempo></Mixer>"
    "</DeviceChain></MidiTrack>";
// The pre-hear track's tempo of 60 must never win, whether it follows a master track with a tempo
// or a master track without one.
const QByteArray PREHEAR_WITH_TEMPO =
    "<PreHearTrack><DeviceChain><Mixer><Tempo><Manual Value=\"60\"/></Tempo></Mixer>"
    "</DeviceChain></PreHearTrack>";

TEST(AbletonSet, ReadsTheMasterTracksTempoOnly) {
  const QByteArray nested =
      "<?xml version=\"1.0\"?><Ableton><LiveSet><MasterTrack><DeviceChain><DeviceChain>"
      "<Mixer><Tempo><Manual Value=\"174\"/></Tempo></Mixer></DeviceChain></DeviceChain>"
      "</MasterTrack></LiveSet></Ableton>";
  const QByteArray device_tempo =
      "<?xml version=\"1.0\"?><Ableton><LiveSet><MasterTrack><DeviceChain><Devices><Mixer>"
      "<Tempo><Manual Value=\"77\"/></Tempo></Mixer></Devices></DeviceChain></MasterTrack>"
      "</LiveSet></Ableton>";
  // A case pairs the set with the tempo expected from it; std::nullopt means the set is readable
  // but states no master tempo.
  struct Case {
    const char* name;
    QByteArray xml;
    std::optional<double> tempo;
  };
  // Going by the case names, the third fixture argument puts a track before the master and the
  // fourth puts one after it, so the 90 and 60 tempos sit on either side of the 140.
  const Case cases[] = {
      {"master track", ableton_set("MasterTrack", "120"), 120.0},
      {"main track of newer versions", ableton_set("MainTrack", "128.5"), 128.5},
      {"float noise kept for the caller", ableton_set("MasterTrack", "127.99996948242188"),
       127.99996948242188},
      {"tempo of a track before it and the pre-hear track after it",
       ableton_set("MasterTrack", "140", TRACK_WITH_TEMPO, PREHEAR_WITH_TEMPO), 140.0},
      {"device chain inside the device chain", nested, 174.0},
      {"master track without a tempo",
       ableton_set("MasterTrack", QByteArray(), {}, PREHEAR_WITH_TEMPO), std::nullopt},
      {"a tempo parameter among the master's devices", device_tempo, std::nullopt},
      {"no master track", ableton_set("AudioTrack", "120"), std::nullopt},
  };
  // Every case runs twice, so the reader must recognise gzip input by its content rather than be
  // told which form it gets.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ableton_tempo_from_bytes(gzip(c.xml)), c.tempo);
    EXPECT_EQ(ableton_tempo_from_bytes(c.xml), c.tempo) << "plain XML";
  }
}

// Nine levels of entities, each ten of the one before: a gigabyte from a few hundred bytes.
QByteArray laughs() {
  // l0 is "lol" and each later entity is ten references to the one before, so &l9; stands for 10^9
  // copies of "lol".
  QByteArray dtd = "<!ENTITY l0 \"lol\">";
  for (int i = 1; i < 10; ++i) {
    dtd += "<!ENTITY l" + QByteArray::number(i) + " \"";
    for (int j = 0; j < 10; ++j)
      dtd += "&l" + QByteArray::number(i - 1) + ";";
    dtd += "\">";
  }
  // mid drops the fixture's leading XML declaration, so the DOCTYPE can come before the root
  // element, and &l9; becomes the master tempo's value.
  return "<?xml version=\"1.0\"?><!DOCTYPE Ableton [" + dtd + "]>" +
         ableton_set("MasterTrack", "&l9;")
             .mid(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").size());
}

// Every case must throw; none may quietly give no tempo the way the "no master track" case above
// does.
TEST(AbletonSet, BadSetsAreErrors) {
  const QByteArray compressed = gzip(ableton_set("MasterTrack", "120", TRACK_WITH_TEMPO));
  QByteArray corrupt = compressed;
  // XOR with 0x55 flips four bits of the middle byte, damaging the compressed stream while keeping
  // its length.
  corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x55);
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // "another XML document" is well-formed XML and still an error, unlike a set with no master
  // track, which reads as no tempo.
  const Case cases[] = {
      {"empty file", {}},
      {"truncated gzip", compressed.left(compressed.size() / 2)},
      {"gzip header only", compressed.left(10)},
      {"corrupt gzip", corrupt},
      {"truncated XML", ableton_set().left(200)},
      {"not XML", "FLhd\x06\x00\x00\x00"},
      {"another XML document", "<?xml version=\"1.0\"?><plist><dict/></plist>"},
      {"malformed XML", "<Ableton><LiveSet></Ableton>"},
      {"tempo without a value",
       "<Ableton><LiveSet><MasterTrack><DeviceChain><Mixer><Tempo><Manual/></Tempo></Mixer>"
       "</DeviceChain></MasterTrack></LiveSet></Ableton>"},
      {"tempo that is no number", ableton_set("MasterTrack", "fast")},
      {"entities that expand a billion times", laughs()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(ableton_tempo_from_bytes(c.bytes), ProjectFileError);
  }
}

// The limit applies to the inflated size: 8 << 20 bytes of spaces (8 MiB) compress to under 64
// KiB, fail against a 1 MiB limit and read fine under 16 MiB.
TEST(AbletonSet, StopsReadingPastTheSizeLimit) {
  // A compression bomb: a few kilobytes that inflate to megabytes of whitespace.
  QByteArray bomb = ableton_set("MasterTrack", "120", QByteArray(8 << 20, ' '));
  QByteArray compressed = gzip(bomb);
  ASSERT_LT(compressed.size(), 64 << 10);
  QBuffer buffer(&compressed);
  buffer.open(QIODevice::ReadOnly);
  EXPECT_THROW(ableton_tempo(buffer, 1 << 20), ProjectFileError);
  // The failed read consumed the buffer, so it is rewound before the second attempt.
  buffer.seek(0);
  EXPECT_EQ(ableton_tempo(buffer, 16 << 20), 120.0);
}

TEST(AbletonSet, ReadsAFileAndStopsAtTheMasterTrack) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Song.als");
  // Whatever follows the master track is never read: here it is not even XML.
  ASSERT_TRUE(test::write_file(
      path, ableton_set("MasterTrack", "96").replace("</LiveSet>", "<<< not XML >>>")));
  EXPECT_EQ(read_ableton_tempo(path), 96.0);
  // A path that does not exist throws the same ProjectFileError as a damaged file.
  EXPECT_THROW(read_ableton_tempo(dir.filePath("missing.als")), ProjectFileError);
}

}  // namespace
}  // namespace tracknook
