/*
 * Checks how the tempo of an FLP project is read. FlpWriter builds each file: project_start gives
 * the leading events every case shares, the chained event calls add more, and file() wraps the
 * events in a header and a data chunk. Its optional arguments override a format value and the data
 * chunk's stated length. Good cases compare the optional tempo, bad ones must throw
 * ProjectFileError, and read_flp_tempo is checked against a file on disk.
 */
#include "audio/project_files/flp_tempo.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "audio/project_file_fixtures.h"
#include "audio/project_files/stated_notation.h"

namespace tracknook {
namespace {

using test::FlpWriter;

// Event ids as the tests write them; only their roles, shown by the case names, matter here.
constexpr int TEMPO = 156;
constexpr int COARSE_TEMPO = 66;
constexpr int FINE_TEMPO = 93;
constexpr int VERSION_TEXT = 199;
constexpr int TITLE_TEXT = 194;
constexpr int NEW_CHANNEL = 64;
constexpr int LOOP_ACTIVE = 9;

// The first events of a project, as every version writes them.
FlpWriter project_start() {
  FlpWriter flp;
  flp.block_event(VERSION_TEXT, "20.8.4.2576\0").byte_event(LOOP_ACTIVE, 1);
  return flp;
}

// Tempo values are in thousandths of a beat per minute: 140000 reads as 140.0 and 128500 as 128.5.
// The older fine event adds thousandths to the coarse one: 120 and 500 give 120.5.
TEST(FlpTempo, ReadsTheTempoOfCurrentAndOlderVersions) {
  struct Case {
    const char* name;
    FlpWriter flp;
    std::optional<double> tempo;
  };
  const QByteArray long_title(300, 'x');  // a block length of two bytes
  // When both forms are present the current event decides, and of two current events the first
  // decides: 87000 then 1000 gives 87.0. No tempo event, or no events at all, gives nullopt and is
  // not an error.
  const Case cases[] = {
      {"current tempo event", project_start().dword_event(TEMPO, 140000), 140.0},
      {"fractional tempo", project_start().dword_event(TEMPO, 128500), 128.5},
      {"after a long text event",
       project_start().block_event(TITLE_TEXT, long_title).dword_event(TEMPO, 90000), 90.0},
      {"older coarse tempo alone", project_start().word_event(COARSE_TEMPO, 120), 120.0},
      {"older coarse and fine tempo",
       project_start().word_event(COARSE_TEMPO, 120).word_event(FINE_TEMPO, 500), 120.5},
      {"current event wins over older ones",
       project_start().word_event(COARSE_TEMPO, 100).dword_event(TEMPO, 150000), 150.0},
      {"first tempo event counts",
       project_start()
           .dword_event(TEMPO, 87000)
           .word_event(NEW_CHANNEL, 0)
           .dword_event(TEMPO, 1000),
       87.0},
      {"no tempo", project_start().word_event(NEW_CHANNEL, 0), std::nullopt},
      {"no events", FlpWriter(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(flp_tempo_from_bytes(c.flp.file()), c.tempo);
  }
}

TEST(FlpTempo, PassesOverOtherChunksBeforeTheData) {
  // The first 14 bytes are everything before the data chunk, as the "no data chunk" case shows. An
  // unknown 11-byte chunk with three bytes of content is spliced in there, and the reader must
  // step over it by its length.
  const QByteArray file = project_start().dword_event(TEMPO, 99000).file();
  QByteArray with_chunk = file.left(14) +
                          QByteArray(
                              "FLxx\x03\x00\x00\x00"
                              "abc",
                              11) +
                          file.mid(14);
  EXPECT_EQ(flp_tempo_from_bytes(with_chunk), 99.0);
}

TEST(FlpTempo, BadFilesAreErrors) {
  const QByteArray good = project_start().dword_event(TEMPO, 140000).file();
  // Overwriting bytes 4 and 7 makes the header's stated size run past the file; setting byte 4 to
  // 2 alone makes it too short.
  QByteArray long_header = good;
  long_header[4] = '\x7F';
  long_header[7] = '\x7F';
  QByteArray short_header = good;
  short_header[4] = '\x02';
  QByteArray lying_block;
  {
    FlpWriter flp = project_start();
    flp.events += QByteArray("\xC2\xFF\xFF\xFF\x0F", 5);  // a block "longer" than the file
    flp.dword_event(TEMPO, 140000);
    lying_block = flp.file();
  }
  FlpWriter overlong;
  overlong.events = QByteArray("\xC2\x80\x80\x80\x80\x80\x01", 7);
  FlpWriter block_past_chunk = project_start();
  block_past_chunk.block_event(TITLE_TEXT, "abcdef");
  // The data chunk claims to end three bytes before the title block does, and a valid tempo event
  // follows the chunk. The reader must reject the block instead of reading the tempo lying outside
  // the chunk.
  const QByteArray block_past_chunk_file =
      block_past_chunk.file(0, static_cast<std::uint32_t>(block_past_chunk.events.size() - 3)) +
      FlpWriter().dword_event(TEMPO, 140000).events;
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"empty file", {}},
      {"not a project", QByteArray("RIFF\x06\x00\x00\x00", 8) + good.mid(8)},
      {"header size runs past the file", long_header},
      {"header too short", short_header},
      {"a state file, not a project", project_start().dword_event(TEMPO, 140000).file(0x20)},
      {"no data chunk", good.left(14)},
      {"data chunk longer than the file",
       project_start().dword_event(TEMPO, 140000).file(0, 1 << 20)},
      {"truncated inside an event", good.left(good.size() - 2)},
      {"block length longer than the file", lying_block},
      {"block length of more than five bytes", overlong.file()},
      {"block past the end of the data chunk", block_past_chunk_file},
      {"tempo of zero", project_start().dword_event(TEMPO, 0).file()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A zero tempo may only be refused when it becomes text, so any tempo that is read also goes
    // through stated_bpm_text; a throw from either step passes.
    EXPECT_THROW(
        {
          const std::optional<double> tempo = flp_tempo_from_bytes(c.bytes);
          if (tempo) stated_bpm_text(*tempo);
        },
        ProjectFileError);
  }
}

TEST(FlpTempo, ReadsAFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Beat.flp");
  ASSERT_TRUE(test::write_file(path, project_start().dword_event(TEMPO, 174000).file()));
  EXPECT_EQ(read_flp_tempo(path), 174.0);
  // A missing file is a ProjectFileError too, not an empty result.
  EXPECT_THROW(read_flp_tempo(dir.filePath("missing.flp")), ProjectFileError);
}

}  // namespace
}  // namespace tracknook
