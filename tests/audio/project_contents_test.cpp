/*
 * Tests the readers that turn DAW project files into a ProjectContents record: Ableton sets, FL
 * Studio event streams, Logic packages, Cubase RIFF files and Reaper text. It also tests the
 * record's own list rules and its byte encoding. Most sections build a project in memory with
 * small helpers, the FlpWriter or plist fixtures, then call the reader's from-bytes or path entry
 * point. The whole record is compared with an expected one filled in field by field. The expected
 * builders are reused by the byte-form test, so changing one changes both.
 */
#include "audio/project_files/project_contents.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "audio/project_file_fixtures.h"
#include "audio/project_files/ableton_contents.h"
#include "audio/project_files/cubase_project.h"
#include "audio/project_files/flp_contents.h"
#include "audio/project_files/logic_contents.h"
#include "audio/project_files/project_file_error.h"
#include "audio/project_files/read_contents.h"
#include "audio/project_files/reaper_project.h"
#include "audio/project_files/stated_values.h"

namespace tracknook {

// Readable failures: the record's main fields and its lists.
void PrintTo(const ProjectContents& c, std::ostream* os) {
  *os << "{" << c.version.toStdString() << "; tempo " << c.tempo.value_or(-1)
      << (c.tempo_automated ? " automated" : "") << "; "
      << (c.time_signature ? c.time_signature->text().toStdString() : "-") << "; length "
      << c.length_beats.value_or(-1) << " beats " << c.length_seconds.value_or(-1) << " s; plugins";
  // gtest finds this PrintTo by argument lookup in tracknook and uses it when an EXPECT_EQ on two
  // records fails. Absent optionals print as -1, so a missing tempo and a tempo of -1 look alike
  // here.
  for (const ContentsPlugin& p : c.plugins)
    *os << " [" << p.name.toStdString() << "|" << p.vendor.toStdString() << "|"
        << p.format.toStdString() << "|" << p.instances << "]";
  *os << "; samples";
  for (const ContentsSample& s : c.samples)
    *os << " [" << s.stored_path.toStdString() << "|" << s.size.value_or(-1) << "]";
  *os << "}";
}

namespace {

// TRACKNOOK_SOURCE_DIR must expand to a string literal, since it is joined to the path by literal
// concatenation at compile time.
const QString FIXTURES = QStringLiteral(TRACKNOOK_SOURCE_DIR "/tests/fixtures/project_contents");

using Plugins = std::vector<ContentsPlugin>;
using Samples = std::vector<ContentsSample>;

// ---- Ableton ----

QByteArray plugin_device(const QByteArray& info) {
  // Wraps a description in the PluginDevice element the Ableton reader walks for plugins. The Id
  // is constant, so repeated devices differ only in their description.
  return "<PluginDevice Id=\"1\"><PluginDesc>" + info + "</PluginDesc></PluginDevice>";
}

// The preset's Name comes before the plugin's Name in the same info element. A reader taking the
// first Name would report Init, and live11_expected shows only the later one counts.
QByteArray vst3(const QByteArray& name) {
  // The preset's own Name is no plugin name.
  return "<Vst3PluginInfo Id=\"0\"><Preset><Vst3Preset><Name Value=\"Init\"/></Vst3Preset>"
         "</Preset><Name Value=\"" +
         name + "\"/></Vst3PluginInfo>";
}

QByteArray file_ref(const QByteArray& children) {
  // Every reference also carries an OriginalFileRef with another path. No expected sample contains
  // /elsewhere/orig.wav, so only the outer FileRef's children decide the stored path and size.
  return "<SampleRef><FileRef>" + children +
         "</FileRef><SourceContext><OriginalFileRef><FileRef><Path Value=\"/elsewhere/orig.wav\"/>"
         "</FileRef></OriginalFileRef></SourceContext></SampleRef>";
}

QByteArray arranged_clip(const QByteArray& end) {
  // Only clips under the arranger automation set the length: the session clip in live11_set ends
  // at 500, yet length_beats is 64.
  return "<MainSequencer><ClipTimeable><ArrangerAutomation><Events><MidiClip Id=\"0\">"
         "<CurrentStart Value=\"0\"/><CurrentEnd Value=\"" +
         end + "\"/></MidiClip></Events></ArrangerAutomation></ClipTimeable></MainSequencer>";
}

// A Live 11 set: two VST3 uses of one plugin, a VST2 and an Audio Unit with its maker; a sample
// used twice with its size; an arranged clip to beat 64 and a longer session clip; 6/8; the
// tempo automated from 120 to 140.
QByteArray live11_set() {
  QByteArray tracks = "<MidiTrack><DeviceChain>";
  // Two identical VST3 devices collapse into one plugin entry with 2 instances.
  tracks += plugin_device(vst3("Pro-Q 3")) + plugin_device(vst3("Pro-Q 3"));
  tracks += plugin_device(
      "<Vst3PluginInfo><Name Value=\"Diva\"/><VendorString Value=\"u-he\"/></Vst3PluginInfo>");
  // This device has no Name element, so its name comes from PlugName (Serum_x64), not from the dll
  // path, and its format is VST.
  tracks += plugin_device(
      "<VstPluginInfo><Path Value=\"C:/VST/Serum_x64.dll\"/><PlugName Value=\"Serum_x64\"/>"
      "</VstPluginInfo>");
  // Audio Units sit in their own device element. Manufacturer becomes the vendor and the format is
  // AU.
  tracks +=
      "<AuPluginDevice><PluginDesc><AuPluginInfo><Name Value=\"ValhallaRoom\"/>"
      "<Manufacturer Value=\"Valhalla DSP\"/></AuPluginInfo></PluginDesc></AuPluginDevice>";
  // A built-in device with a Name of its own; nothing of it reaches the expected plugin list.
  tracks += "<Reverb><Name Value=\"Live's own\"/></Reverb>";
  // The absolute Path wins over RelativePath in the expected record, and OriginalFileSize gives
  // the 12345 size.
  const QByteArray kick = file_ref(
      "<RelativePathType Value=\"3\"/><RelativePath Value=\"Samples/kick.wav\"/>"
      "<Path Value=\"/Users/me/Set Project/Samples/kick.wav\"/>"
      "<OriginalFileSize Value=\"12345\"/>");
  // The same reference placed twice yields one sample entry.
  tracks += "<Simpler><Player><MultiSampleMap><MultiSamplePart>" + kick + kick +
            "</MultiSamplePart></MultiSampleMap></Player></Simpler>";
  tracks += "</DeviceChain>" + arranged_clip("64") +
            "<ClipSlotList><ClipSlot><ClipSlot><Value><MidiClip><CurrentEnd Value=\"500\"/>"
            "</MidiClip></Value></ClipSlot></ClipSlot></ClipSlotList></MidiTrack>";
  QByteArray set = test::ableton_set("MainTrack", "120", tracks);
  // Adds a Manual time signature of 302, expected as 6/8, and tags the master tempo with
  // AutomationTarget 8 so the envelope inserted next can point at it.
  set.replace("<Tempo><LomId Value=\"0\"/>",
              "<TimeSignature><Manual Value=\"302\"/></TimeSignature>"
              "<Tempo><LomId Value=\"0\"/><AutomationTarget Id=\"8\"/>");
  // The envelope's PointeeId 8 matches the tempo's target. Its points from 120 to 140 make
  // tempo_automated true while tempo stays at the Manual 120. The search string matches only the
  // master track, because the MidiTrack's DeviceChain opens with plugin devices.
  set.replace("<DeviceChain><Mixer><Volume>",
              "<AutomationEnvelopes><Envelopes><AutomationEnvelope><EnvelopeTarget>"
              "<PointeeId Value=\"8\"/></EnvelopeTarget><Automation><Events>"
              "<FloatEvent Time=\"0\" Value=\"120\"/><FloatEvent Time=\"16\" Value=\"140\"/>"
              "</Events></Automation></AutomationEnvelope></Envelopes></AutomationEnvelopes>"
              "<DeviceChain><Mixer><Volume>");
  return set;
}

// Upper-case hex of the UTF-16 code units in the machine's byte order, with no terminator, as the
// Data blob holds it.
QByteArray utf16_hex(const QString& text) {
  QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  return bytes.toHex().toUpper();
}

// A Live 9 set: one sample with its Windows path in the Data blob, one with a macOS alias record
// there (read from its relative path parts), sized in the search hint; no automation.
QByteArray live9_set() {
  // The Data blob holds the Windows path as UTF-16 hex between newlines. The expected sample takes
  // that path over the RelativePath elements and takes its size from SearchHint.
  QByteArray tracks = file_ref(
      "<RelativePath><RelativePathElement Dir=\"Samples\"/>"
      "<RelativePathElement Dir=\"Imported\"/></RelativePath>"
      "<Name Value=\"snare.wav\"/><Data>\n" +
      utf16_hex("C:\\Samples\\snare.wav") +
      "\n</Data><SearchHint><FileSize Value=\"777\"/></SearchHint>");
  // This Data blob gives no path, so the stored path is rebuilt from the RelativePathElement dirs
  // and Name as Samples/hat.aif, with no size.
  tracks += file_ref(
      "<RelativePath><RelativePathElement Dir=\"Samples\"/></RelativePath>"
      "<Name Value=\"hat.aif\"/><Data>0000000001A2B3000000</Data>");
  QByteArray set = test::ableton_set("MasterTrack", "90", tracks);
  // Without a Creator attribute the version comes from MinorVersion, giving Ableton Live 9.7_117.
  set.replace("Creator=\"Ableton Live 11.3\"", "");
  set.replace("MinorVersion=\"11.0_433\"", "MinorVersion=\"9.7_117\"");
  return set;
}

struct AbletonCase {
  const char* name;
  QByteArray set;
  ProjectContents expected;
};

ProjectContents live11_expected() {
  ProjectContents c;
  c.version = "Ableton Live 11.3";
  c.time_signature = TimeSignature{6, 8};
  c.tempo = 120;
  c.tempo_automated = true;
  c.length_beats = 64;
  // Seconds follow from beats and tempo: 64 beats × 60 / 120 BPM = 32 s.
  c.length_seconds = 32;
  c.plugins = {{"Pro-Q 3", "", "VST3", 2},
               {"Diva", "u-he", "VST3", 1},
               {"Serum_x64", "", "VST", 1},
               {"ValhallaRoom", "Valhalla DSP", "AU", 1}};
  c.samples = {{"/Users/me/Set Project/Samples/kick.wav", 12345}};
  return c;
}

ProjectContents live9_expected() {
  ProjectContents c;
  c.version = "Ableton Live 9.7_117";
  c.tempo = 90;
  c.samples = {{"C:\\Samples\\snare.wav", 777}, {"Samples/hat.aif", std::nullopt}};
  return c;
}

TEST(AbletonContents, ReadsSetsOfOldAndNewLiveVersions) {
  // Gzip and plain bytes of one set must give equal records; the from-bytes entry gets no file
  // name, so compression is told from the bytes alone.
  const AbletonCase cases[] = {
      {"Live 11, gzip", test::gzip(live11_set()), live11_expected()},
      {"Live 11, plain XML", live11_set(), live11_expected()},
      {"Live 9", test::gzip(live9_set()), live9_expected()},
  };
  for (const AbletonCase& c : cases)
    EXPECT_EQ(ableton_contents_from_bytes(c.set), c.expected) << c.name;
}

TEST(AbletonContents, DecodesLiveTimeSignatureNumbers) {
  // Stored codes map to signatures. A code out of range (99 × 7) or negative gives no signature,
  // so a corrupt value is left out.
  EXPECT_EQ(ableton_time_signature(201), (TimeSignature{4, 4}));
  EXPECT_EQ(ableton_time_signature(200), (TimeSignature{3, 4}));
  EXPECT_EQ(ableton_time_signature(302), (TimeSignature{6, 8}));
  EXPECT_EQ(ableton_time_signature(4), (TimeSignature{5, 1}));
  EXPECT_EQ(ableton_time_signature(99 * 7), std::nullopt);
  EXPECT_EQ(ableton_time_signature(-1), std::nullopt);
}

TEST(AbletonContents, BadSetsAreErrors) {
  const QByteArray set = test::gzip(live11_set());
  // 600 nested elements with none closed; the reader must throw on this input.
  QByteArray deep = "<Ableton>";
  for (int i = 0; i < 600; ++i)
    deep += "<a>";
  const QByteArray bad[] = {
      set.left(set.size() / 2),                     // truncated gzip
      live11_set().left(live11_set().size() - 30),  // truncated XML
      "<NotAbleton/>",
      "<Ableton><LiveSet></Ableton>",
      deep,
      QByteArray("\x1f\x8b garbage", 10),
  };
  for (const QByteArray& bytes : bad)
    EXPECT_THROW(ableton_contents_from_bytes(bytes), ProjectFileError) << bytes.left(40).data();
  // QBuffer needs a non-const array, hence the copy. A 1000-byte limit is below this set's plain
  // XML size, so reading ends in an error.
  QByteArray copy = live11_set();
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  EXPECT_THROW(ableton_contents(buffer, 1000), ProjectFileError) << "past the XML limit";
}

// ---- FL Studio ----

QByteArray utf16(const QString& text) {
  // Includes the terminating NUL, (size + 1) × 2 bytes, by reading one unit past the text; QString
  // keeps that unit as a terminator.
  return QByteArray(reinterpret_cast<const char*>(text.utf16()), (text.size() + 1) * 2);
}

QByteArray wrapper_state(const QByteArray& name, const QByteArray& vendor, const QByteArray& file) {
  // Builds the wrapper's stored state: a 4-byte lead holding 10, then records of a little-endian
  // 32-bit id, a 64-bit length and the value.
  QByteArray out("\x0a\x00\x00\x00", 4);
  auto record = [&](std::uint32_t id, const QByteArray& value) {
    for (int i = 0; i < 4; ++i)
      out.append(static_cast<char>((id >> (8 * i)) & 0xFF));
    const std::uint64_t length = value.size();
    for (int i = 0; i < 8; ++i)
      out.append(static_cast<char>((length >> (8 * i)) & 0xFF));
    out += value;
  };
  // Record 1 always comes first with 4 zero bytes. Ids 54, 55 and 56 carry the name, file and
  // vendor given, and a null argument leaves its record out.
  record(1, QByteArray(4, '\0'));
  if (!name.isNull()) record(54, name);
  if (!file.isNull()) record(55, file);
  if (!vendor.isNull()) record(56, vendor);
  return out;
}

QByteArray timestamp(double created_days, double spent_days) {
  // Two raw 8-byte doubles, created days then spent days. current_flp_expected turns the days into
  // seconds with a factor of 86400.
  QByteArray out(16, '\0');
  std::memcpy(out.data(), &created_days, 8);
  std::memcpy(out.data() + 8, &spent_days, 8);
  return out;
}

QByteArray current_flp() {
  test::FlpWriter flp;
  // The version holds 11 characters plus a NUL, hence the length of 12.
  flp.block_event(199, QByteArray("21.2.3.4004", 12))
      .block_event(194, utf16("Summer Beat"))
      .block_event(195, utf16("mix the hats lower"))
      .block_event(206, utf16("House"))
      .block_event(207, utf16("DJ Two"))
      .block_event(202, utf16("C:\\Data\\Beat"))
      .block_event(237, timestamp(45000.5, 0.25))
      .dword_event(156, 124500)
      .byte_event(17, 3)
      .byte_event(18, 4);
  // Two channels and an insert through the wrapper (one plugin twice), and FL's own limiter.
  for (int channel = 0; channel < 2; ++channel)
    flp.word_event(64, static_cast<std::uint16_t>(channel))
        .block_event(201, utf16("Fruity Wrapper"))
        .block_event(213, wrapper_state("Serum", "Xfer Records", "C:\\VST\\Serum_x64.dll"));
  // This wrapper states only a file, so the expected name is Pro-Q 3.vst3, with format VST3 and an
  // empty vendor.
  flp.block_event(201, utf16("Fruity Wrapper"))
      .block_event(213, wrapper_state({}, {}, "C:\\VST3\\Pro-Q 3.vst3"));
  // FL's own limiter with a state of 40 bytes of 0x01; the expected plugins leave it out.
  flp.block_event(201, utf16("Fruity Limiter")).block_event(213, QByteArray(40, '\x01'));
  // Channels 3 and 4 load the same sample, which the record keeps once, without a size.
  flp.word_event(64, 3).block_event(196, utf16("%FLStudioUserData%\\kick.wav"));
  flp.word_event(64, 4).block_event(196, utf16("%FLStudioUserData%\\kick.wav"));
  return flp.file();
}

ProjectContents current_flp_expected() {
  ProjectContents c;
  c.version = "FL Studio 21.2.3.4004";
  c.title = "Summer Beat";
  c.notes = "mix the hats lower";
  c.genre = "House";
  c.artists = "DJ Two";
  c.data_folder = "C:\\Data\\Beat";
  // (45000.5 − 25569) × 86400 = 1,678,881,600 s.
  c.created = (45000.5 - 25569.0) * 86400.0;
  c.time_spent_seconds = 0.25 * 86400.0;
  // The dword 124500 becomes 124500 / 1000 = 124.5.
  c.tempo = 124.5;
  c.time_signature = TimeSignature{3, 4};
  c.plugins = {{"Serum", "Xfer Records", "VST", 2}, {"Pro-Q 3.vst3", "", "VST3", 1}};
  c.samples = {{"%FLStudioUserData%\\kick.wav", std::nullopt}};
  return c;
}

TEST(FlpContents, ReadsCurrentAndOldProjects) {
  EXPECT_EQ(flp_contents_from_bytes(current_flp()), current_flp_expected());

  // Versions before 11.5 write 8-bit texts and the tempo in two events.
  test::FlpWriter old;
  // Five characters plus a NUL; texts here are 8-bit and NUL-ended, unlike the UTF-16 ones above.
  old.block_event(199, QByteArray("9.1.0", 6))
      .block_event(194, QByteArray("Old Tune\0", 9))
      .word_event(66, 95)
      .word_event(93, 500)
      .block_event(196, QByteArray("C:\\Samples\\clap.wav\0", 20));
  ProjectContents expected;
  expected.version = "FL Studio 9.1.0";
  expected.title = "Old Tune";
  expected.tempo = 95.5;
  expected.samples = {{"C:\\Samples\\clap.wav", std::nullopt}};
  EXPECT_EQ(flp_contents_from_bytes(old.file()), expected);
}

TEST(FlpContents, BadFilesAreErrorsAndOddValuesAreLeftOut) {
  const QByteArray good = current_flp();
  // The file cut by three bytes, the bare magic, header format 1, and a data chunk claiming 1000
  // bytes while holding none.
  for (const QByteArray& bad : {good.left(good.size() - 3), QByteArray("FLhd"),
                                test::FlpWriter().file(1), test::FlpWriter().file(0, 1000)})
    EXPECT_THROW(flp_contents_from_bytes(bad), ProjectFileError);
  // A wrapper state whose record runs past its end, a timestamp cut short, a 3/5 signature.
  test::FlpWriter odd;
  QByteArray state = wrapper_state("Serum", {}, {});
  // Byte 8 is the low byte of record 1's 64-bit length, after the 4-byte lead and 4-byte id. It
  // now claims 127 bytes where only 21 follow in the 37-byte state, so the plugin is dropped but
  // the file still reads.
  state[8] = '\x7f';
  odd.block_event(201, utf16("Fruity Wrapper"))
      .block_event(213, state)
      .block_event(237, QByteArray(8, '\0'))
      .byte_event(17, 3)
      .byte_event(18, 5);
  const ProjectContents contents = flp_contents_from_bytes(odd.file());
  EXPECT_TRUE(contents.plugins.empty());
  EXPECT_EQ(contents.created, std::nullopt);
  EXPECT_EQ(contents.time_signature, std::nullopt);
}

// ---- Logic ----

QByteArray project_information(const char* saved_from) {
  // Only LastSavedFrom is set, and the expected version is that string unchanged.
  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, "LastSavedFrom", plist_new_string(saved_from));
  return test::plist_bytes(dict, false);
}

// Every alternative shares sample rate, track count and file lists, so only tempo and signature
// show which alternative was read.
QByteArray logic_metadata(double bpm, int numerator, int denominator, bool binary = true) {
  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, "BeatsPerMinute", plist_new_real(bpm));
  plist_dict_set_item(dict, "SongSignatureNumerator", plist_new_uint(numerator));
  plist_dict_set_item(dict, "SongSignatureDenominator", plist_new_uint(denominator));
  plist_dict_set_item(dict, "SampleRate", plist_new_uint(48000));
  plist_dict_set_item(dict, "NumberOfTracks", plist_new_uint(12));
  plist_t files = plist_new_array();
  // A used list and an unused list; the expected samples keep both, used files first.
  plist_array_append_item(files, plist_new_string("Audio Files/Vox#01.wav"));
  plist_array_append_item(files, plist_new_string("/Users/me/Loops/Beat.aif"));
  plist_dict_set_item(dict, "AudioFiles", files);
  plist_t unused = plist_new_array();
  plist_array_append_item(unused, plist_new_string("Audio Files/Take 3.wav"));
  plist_dict_set_item(dict, "UnusedAudioFiles", unused);
  return test::plist_bytes(dict, binary);
}

TEST(LogicContents, ReadsTheVersionAndTheAlternativeSavedLast) {
  QTemporaryDir dir;
  const QString package = dir.filePath("Song.logicx");
  ASSERT_TRUE(test::write_file(package + "/Resources/ProjectInformation.plist",
                               project_information("Logic Pro X 10.7.4 (5761)")));
  ASSERT_TRUE(test::write_logic_alternative(package, "000", logic_metadata(100, 4, 4)));
  // The pause gives 001 a later modification time than 000. Its values (87.5, 7/8) in the expected
  // record show the newest alternative is read, and its XML form shows both plist forms are
  // accepted.
  QThread::msleep(20);
  ASSERT_TRUE(test::write_logic_alternative(package, "001", logic_metadata(87.5, 7, 8, false)));

  ProjectContents expected;
  expected.version = "Logic Pro X 10.7.4 (5761)";
  expected.tempo = 87.5;
  expected.time_signature = TimeSignature{7, 8};
  expected.sample_rate = 48000;
  expected.track_count = 12;
  // Logic metadata names no plugins, so the record marks plugins unreadable rather than reporting
  // none found.
  expected.plugins_readable = false;
  expected.samples = {{"Audio Files/Vox#01.wav", std::nullopt},
                      {"/Users/me/Loops/Beat.aif", std::nullopt},
                      {"Audio Files/Take 3.wav", std::nullopt}};
  EXPECT_EQ(read_project_contents(package), expected);
  EXPECT_GE(
      newest_file_time_in_package(package),
      QFileInfo(package + "/Alternatives/001/MetaData.plist").lastModified().toMSecsSinceEpoch());

  // A package without lists is read as one that states nothing; a broken list is an error.
  QDir().mkpath(dir.filePath("Empty.logicx"));
  EXPECT_EQ(read_project_contents(dir.filePath("Empty.logicx")).samples.size(), 0u);
  // Written last, 002 holds a broken plist, and the whole read fails.
  ASSERT_TRUE(test::write_logic_alternative(package, "002", "bplist00 broken"));
  EXPECT_THROW(read_project_contents(package), ProjectFileError);
  EXPECT_THROW(read_project_contents(dir.filePath("Missing.logicx")), ProjectFileError);
}

// ---- Cubase ----

QByteArray cubase_text(const QByteArray& text) {
  // The length prefix counts the NUL and is big-endian: "Cubase" gives 7, written as 00 00 00 07.
  const QByteArray with_nul = text + '\0';
  const auto n = static_cast<std::uint32_t>(with_nul.size());
  QByteArray out;
  for (int shift = 24; shift >= 0; shift -= 8)
    out.append(static_cast<char>((n >> shift) & 0xFF));
  return out + with_nul;
}

QByteArray cubase_project(const QByteArray& body) {
  // RIFF, a 4-byte size field, then NUNDROOT: 16 bytes in all.
  return QByteArray("RIFF\x00\x01\x00\x00NUNDROOT", 16) + body;
}

TEST(CubaseContents, FindsTheVersionAndPluginNamesByToken) {
  // The class name comes first, without its NUL; the version's texts follow a type and a number.
  QByteArray body = QByteArray("PAppVersionARCH\0\0\0\x7f\xff", 20) +
                    QByteArray("\x00\x01PAppVersion\0\0\x02\0\0\0R", 20) + cubase_text("Cubase") +
                    cubase_text("Version 12.0.52") + cubase_text("Dec 12 2022");
  // Every channel's panner is no plugin.
  body += QByteArray("Plugin Name\0\0\x08", 14) + cubase_text("Standard Panner");
  // Filler keeps the tokens apart.
  body += QByteArray(300, '\x05');
  // A Plugin UID token with binary data adds nothing to the list.
  body += QByteArray("Plugin UID\0", 11) + QByteArray(16, '\x09');
  body += QByteArray("Plugin Name\0\0\x08", 14) + cubase_text("Pro-Q 3");
  // The user's name My EQ is not listed. The Original Plugin Name adds a second Pro-Q 3, giving 2
  // instances.
  body += QByteArray("Plugin Name\0", 12) + cubase_text("My EQ") +
          QByteArray("Original Plugin Name\0", 21) + cubase_text("Pro-Q 3");
  // A length that lies: the printable run after the token is taken instead.
  body += QByteArray("Plugin Name\0\x7f\x7f\x7f\x7f", 16) + "StereoDelay" + '\0';
  body += QByteArray("Plugin Name\0", 12);  // cut at the end of the file

  ProjectContents expected;
  expected.version = "Cubase 12.0.52";
  // Cubase tokens give no vendor or format, so both stay empty.
  expected.plugins = {{"Pro-Q 3", "", "", 2}, {"StereoDelay", "", "", 1}};
  EXPECT_EQ(cubase_contents_from_bytes(cubase_project(body)), expected);

  // Tokens cut between two read pieces are still found.
  QByteArray large = cubase_project(QByteArray((4 << 20) - 20, '\0') + body);
  EXPECT_EQ(cubase_contents_from_bytes(large), expected);

  // Empty bytes, a bare RIFF, and a RIFF with a WAVE form type all fail.
  for (const QByteArray& bad :
       {QByteArray(), QByteArray("RIFF"), QByteArray("RIFF\0\0\0\0WAVE", 12)})
    EXPECT_THROW(cubase_contents_from_bytes(bad), ProjectFileError);
}

// ---- Reaper ----

TEST(ReaperContents, ReadsTheFixtureProject) {
  ProjectContents expected;
  expected.version = "REAPER 7.15";
  expected.title = "Night Drive";
  expected.notes = "Vocals need a retake\nBridge: try 3/4";
  expected.tempo = 128;
  expected.time_signature = TimeSignature{3, 4};
  expected.tempo_automated = true;
  expected.sample_rate = 48000;
  expected.track_count = 2;
  expected.length_seconds = 24;
  // 24 s × 128 / 60 = 51.2 beats.
  expected.length_beats = 24 * 128 / 60.0;
  expected.plugins = {{"Pro-Q 3", "FabFilter", "VST3", 2},
                      {"Serum", "Xfer Records", "VST", 1},
                      {"utility/volume", "", "JS", 1},
                      {"Surge XT", "Surge Synth Team", "CLAP", 1}};
  // Once tokenized, the paths keep their spaces and inner quotes.
  expected.samples = {{"Audio/kick 01.wav", std::nullopt},
                      {"C:\\Users\\me\\Samples\\vox \"take\" 2.mp3", std::nullopt}};
  EXPECT_EQ(read_project_contents(FIXTURES + "/song.rpp"), expected);
  // The TEMPO line is the project's stated tempo for the analysis too.
  EXPECT_EQ(read_stated_values(FIXTURES + "/song.rpp").bpm, "128");
}

TEST(ReaperContents, SplitsLinesIntoTokensAsReaperQuotesThem) {
  // Double quotes, single quotes and backticks each quote a token, and the other quote marks
  // inside it stay as text.
  EXPECT_EQ(reaper_tokens(u"FILE \"a b.wav\""), QStringList({"FILE", "a b.wav"}));
  EXPECT_EQ(reaper_tokens(u"  NAME 'say \"hi\"' `x' y` z"),
            QStringList({"NAME", "say \"hi\"", "x' y", "z"}));
  // An unclosed quote takes the rest of the line instead of failing.
  EXPECT_EQ(reaper_tokens(u"NAME \"open"), QStringList({"NAME", "open"}));
  EXPECT_EQ(reaper_tokens(u"   "), QStringList());
}

TEST(ReaperContents, BadFilesAreErrors) {
  // Empty input, a TRACK block without a project header, a byte-order mark before text, and 300
  // open brackets must all fail.
  for (const QByteArray& bad : {QByteArray(), QByteArray("<TRACK\n>\n"),
                                QByteArray("\xEF\xBB\xBFhello\n"), QByteArray(300, '<')})
    EXPECT_THROW(reaper_contents_from_bytes(bad), ProjectFileError) << bad.left(20).data();
  // A project cut short keeps what it had; blocks closed too often are harmless.
  const ProjectContents cut =
      reaper_contents_from_bytes("<REAPER_PROJECT 0.1 \"6.80/win64\" 1\n TEMPO 90 4 4\n>\n>\n<VST");
  EXPECT_EQ(cut.version, "REAPER 6.80");
  EXPECT_EQ(cut.tempo, 90);
}

// ---- Choosing the reader, and the record's byte form ----

TEST(ProjectContents, FormatsWithoutADescriptionAreNotReadableAndBadFilesFail) {
  QTemporaryDir dir;
  // Formats with no reader give the unsupported status without throwing, and mark plugins
  // unreadable.
  for (const char* name : {"Song.bwproject", "Session.ptx"}) {
    ASSERT_TRUE(test::write_file(dir.filePath(name), "anything"));
    const ProjectContents contents = read_project_contents(dir.filePath(name));
    EXPECT_EQ(contents.status, ContentsStatus::unsupported) << name;
    EXPECT_FALSE(contents.plugins_readable) << name;
  }
  ASSERT_TRUE(test::write_file(dir.filePath("Bad.als"), "not gzip and not xml"));
  // The reporting variant returns the failed status and prints exactly one line; rfind from
  // position 0 tests for the prefix.
  testing::internal::CaptureStdout();
  EXPECT_EQ(read_project_contents_reporting(dir.filePath("Bad.als")).status,
            ContentsStatus::failed);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.rfind("[!] Project File Error: ", 0), 0u) << printed;
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
}

TEST(ProjectContents, ListsHoldEachPluginAndSampleOnceAndStayBounded) {
  ProjectContents c;
  // Plugins are keyed on trimmed name, vendor and format. The padded Serum merges into the first,
  // the VST one stays apart, and an empty name is dropped.
  c.add_plugin("Serum", "Xfer", "VST3");
  c.add_plugin(" Serum ", "Xfer", "VST3");
  c.add_plugin("Serum", "Xfer", "VST");
  c.add_plugin("", "Xfer", "VST");
  EXPECT_EQ(c.plugins, (Plugins{{"Serum", "Xfer", "VST3", 2}, {"Serum", "Xfer", "VST", 1}}));
  // A repeated sample merges and a later size fills the unknown one; a negative size is stored as
  // unknown.
  c.add_sample("a.wav");
  c.add_sample("a.wav", 10);
  c.add_sample("b.wav", -5);
  EXPECT_EQ(c.samples, (Samples{{"a.wav", 10}, {"b.wav", std::nullopt}}));
  // Two samples already exist, so adding cap + 10 more stops at the cap and marks the record
  // truncated.
  for (std::size_t i = 0; i < MAX_CONTENTS_ENTRIES + 10; ++i)
    c.add_sample(QString::number(i));
  EXPECT_EQ(c.samples.size(), MAX_CONTENTS_ENTRIES);
  EXPECT_TRUE(c.truncated);
}

TEST(ProjectContents, TheByteFormSurvivesTheTripAndRejectsAnythingElse) {
  // Round-trips the two fullest expected records and an empty one. Decoding must reject the bytes
  // one short and one extra.
  for (const ProjectContents& c : {live11_expected(), current_flp_expected(), ProjectContents{}}) {
    const QByteArray bytes = encode_contents(c);
    EXPECT_EQ(decode_contents(bytes), c);
    EXPECT_EQ(decode_contents(bytes.left(bytes.size() - 1)), std::nullopt);
    EXPECT_EQ(decode_contents(QByteArray(bytes + 'x')), std::nullopt);
  }
  QByteArray wrong_version = encode_contents({});
  // The test treats the first byte as the format version, so setting it to 9 must make decoding
  // fail.
  wrong_version[0] = 9;
  EXPECT_EQ(decode_contents(wrong_version), std::nullopt);
  EXPECT_EQ(decode_contents(QByteArray()), std::nullopt);
}

}  // namespace
}  // namespace tracknook
