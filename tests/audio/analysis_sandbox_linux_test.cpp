// The real program started as the analysis process, as the window starts it: its sandbox is on
// wherever this system offers one, and every project format (its stated values and its contents)
// and every audio format still reads inside it with the same answers as in this unsandboxed
// process.
#include <gtest/gtest.h>
#include <linux/landlock.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "audio/analysis_containment.h"
#include "audio/analysis_process.h"
#include "audio/preview_messages.h"
#include "audio/preview_stream.h"
#include "audio/project_files/read_contents.h"
#include "audio/project_files/stated_values.h"
#include "audio/waveform.h"
#include "audio_fixtures.h"
#include "project_file_fixtures.h"

namespace tracknook {
namespace {

// Path of the real program, set by the build; the analyzer and the preview stream each start it as
// their child process.
const QString PROGRAM = QStringLiteral(TRACKNOOK_PROGRAM);

// Handed as the predicate of every analyzer call in these tests; it returns false each time it is
// asked.
bool never() {
  return false;
}

// With a null attribute, size 0 and the version flag, the call returns the highest Landlock ABI
// the kernel offers (1 or more), or -1 when Landlock is missing or turned off.
bool kernel_has_landlock() {
  return ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) >= 1;
}

// The value of a "Name:\tvalue" line of the process's status, empty when there is none.
QString status_field(std::int64_t pid, const QString& name) {
  // Reads the child's own status file, so the values are those the kernel holds for the sandboxed
  // process, not for this one.
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  // A process that has already exited, or an unreadable file, gives the same empty answer as a
  // missing field.
  if (!status.open(QIODevice::ReadOnly)) return {};
  // The colon is part of the match, so "Seccomp" does not match "Seccomp_filters"; for
  // "NoNewPrivs:\t1" the text after the 11 characters of name and colon is "\t1", trimmed to "1".
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(QByteArray(name.toLatin1() + ':')))
      return QString::fromLatin1(line.mid(name.size() + 1)).trimmed();
  return {};
}

class AnalysisSandboxTest : public testing::Test {
 protected:
  QString path(const QString& name) const { return dir.filePath(name); }
  QTemporaryDir dir;
  IsolatedAudioAnalyzer analyzer{PROGRAM};
  PreviewStream listener{PROGRAM};
};

// Fails rather than skips: a sandbox that quietly stays off is what this test is for.
TEST_F(AnalysisSandboxTest, TheProgramsAnalysisProcessRunsInsideEverySandboxTheSystemOffers) {
  // Capture starts before the first request so that anything the child prints about missing
  // sandbox layers while starting is in the captured text.
  testing::internal::CaptureStderr();
  // An absent project gives empty stated values; the call is made to get a running child whose
  // status can be read.
  EXPECT_EQ(analyzer.read_project_file(path("absent.als"), never), StatedValues{});
  const auto pid = analyzer.process_id();
  ASSERT_TRUE(pid);
  // Both fields are read while the child still runs, since its /proc entry goes once it stops.
  // NoNewPrivs is 1 once no_new_privs is set, and Seccomp is 2 in filter mode.
  const QString no_new_privileges = status_field(*pid, QStringLiteral("NoNewPrivs"));
  const QString seccomp = status_field(*pid, QStringLiteral("Seccomp"));
  // Stopping before the capture ends lets any last complaint reach the captured text.
  analyzer.stop();
  const std::string complaints = testing::internal::GetCapturedStderr();

  // No-new-privileges is required on every kernel, so this check has no condition.
  EXPECT_EQ(no_new_privileges, QStringLiteral("1"));
  // Only a kernel that offers Landlock makes its absence a failure.
  if (kernel_has_landlock()) {
    EXPECT_EQ(complaints.find("runs without Landlock"), std::string::npos) << complaints;
  }
  // Sanitizer runtimes need calls the filter refuses, so their builds run without it.
  if (SANITIZER_BUILD) {
    EXPECT_NE(complaints.find("runs without a system-call filter (sanitizer build)"),
              std::string::npos)
        << complaints;
  } else {
    // A kernel without seccomp has no Seccomp line; then only the complaint check below applies.
    if (!seccomp.isEmpty()) {
      EXPECT_EQ(seccomp, QStringLiteral("2")) << "no filter installed";
    }
    // The bare "runs without" catches a complaint about any layer.
    EXPECT_EQ(complaints.find("runs without"), std::string::npos) << complaints;
  }
}

// Each format is read twice, in this process and through the sandboxed child, and both must give
// the case's values.
TEST_F(AnalysisSandboxTest, EveryProjectFormatReadsInsideTheSandbox) {
  struct Case {
    const char* name;
    QString project;
    QByteArray bytes;
    StatedValues stated;
  };
  // The FL event value 140000 gives "140", and only the binary Logic list here states a key ("D
  // Min").
  const Case cases[] = {
      {"Ableton, compressed",
       path("Gzip.als"),
       test::gzip(test::ableton_set("MasterTrack", "124")),
       {"124", std::nullopt}},
      {"Ableton, plain",
       path("Plain.als"),
       test::ableton_set("MainTrack", "97.5"),
       {"97.5", std::nullopt}},
      {"FL Studio",
       path("Beat.flp"),
       test::FlpWriter().dword_event(156, 140000).file(),
       {"140", std::nullopt}},
      {"Logic, binary property list",
       path("Bin.logicx/Alternatives/000/MetaData.plist"),
       test::logic_metadata(97.0, "D", "minor", true),
       {"97", "D Min"}},
      {"Logic, XML property list",
       path("Xml.logicx/Alternatives/000/MetaData.plist"),
       test::logic_metadata(125.0, "C", "major", false),
       {"125", std::nullopt}},
      {"Reaper",
       path("Mix.rpp"),
       "<REAPER_PROJECT 0.1 \"7.15/linux-x86_64\" 1712345678\n  TEMPO 128 3 4\n>\n",
       {"128", std::nullopt}},
  };
  testing::internal::CaptureStdout();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(test::write_file(c.project, c.bytes));
    // Logic cases write the plist inside the bundle but pass the bundle:
    // ".../Bin.logicx/Alternatives/000/MetaData.plist" becomes ".../Bin" plus ".logicx".
    const QString project = c.project.contains(".logicx/")
                                ? c.project.section(".logicx/", 0, 0) + ".logicx"
                                : c.project;
    EXPECT_EQ(read_stated_values(project), c.stated) << "read in this process";
    EXPECT_EQ(analyzer.read_project_file(project, never), c.stated);
    // The in-process contents must read fully and are then what the child's answer is compared
    // with.
    const ProjectContents contents = read_project_contents(project);
    EXPECT_EQ(contents.status, ContentsStatus::read);
    EXPECT_EQ(analyzer.read_contents(project, never), contents);
  }
  // A child that died while reading would be started again with a new id, so an unchanged id after
  // one more read shows it survived every case.
  const auto first_child = analyzer.process_id();
  EXPECT_EQ(analyzer.read_project_file(path("Gzip.als"), never), cases[0].stated);
  EXPECT_EQ(analyzer.process_id(), first_child) << "the process died on a project file";
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(output.find("[!]"), std::string::npos) << output;
}

TEST_F(AnalysisSandboxTest, EveryAudioFormatDecodesInsideTheSandbox) {
  if (!test::have_ffmpeg()) GTEST_SKIP() << "the ffmpeg tool is needed to write the fixtures";
  // Twelve seconds of a 120 bpm drum pattern with chords added, so both tempo and key have
  // something to find.
  std::vector<float> song = test::drum_loop(120.0, 4.0,
                                            {{0.0, test::Drum::Kick},
                                             {1.0, test::Drum::Snare},
                                             {2.0, test::Drum::Kick},
                                             {3.0, test::Drum::Snare}},
                                            12.0);
  const std::vector<float> chords = test::chord_loop({{57, 60, 64}, {53, 57, 60}}, 12.0, 2.0);
  // Summed only over the shorter of the two, so neither vector is read past its end.
  for (std::size_t i = 0; i < song.size() && i < chords.size(); ++i)
    song[i] += chords[i];
  const QString wav = path("Song.wav");
  ASSERT_NO_FATAL_FAILURE(test::write_mono_wav(wav, song));

  struct Case {
    const char* extension;
    QStringList options;
  };
  // Options go to the converter as they stand; every format is converted from the one WAV.
  const Case cases[] = {
      {"wav", {}},
      {"flac", {}},
      {"aiff", {}},
      {"mp3", {"-ac", "2", "-b:a", "128k"}},
      {"m4a", {"-ac", "2", "-c:a", "aac", "-b:a", "112k"}},
      {"ogg", {"-c:a", "libvorbis", "-q:a", "4"}},
  };
  testing::internal::CaptureStdout();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    const QString file = path(QStringLiteral("Song.") + c.extension);
    if (file != wav) {
      ASSERT_NO_FATAL_FAILURE(test::convert(wav, file, c.options));
    }
    // A direct result that is not an error is the reference the sandboxed result must equal.
    const AnalysisResult direct = analyze_audio(file);
    EXPECT_NE(direct.bpm, ANALYSIS_ERROR);
    EXPECT_EQ(analyzer.analyze(file, never), direct);
    // Listening and the waveform need nothing the sandbox refuses.
    const auto peaks = analyzer.compute_peaks(file, never);
    ASSERT_TRUE(peaks && peaks->peaks) << (peaks ? peaks->error.toStdString() : "");
    const WaveformPeaks direct_peaks = compute_peaks(file);
    // The child sends peaks as 16-bit pairs, so the direct peaks go through the same encoding;
    // duration is copied from the direct peaks so the peak values decide the comparison.
    auto sent = decode_peak_pairs(encode_peak_pairs(direct_peaks));  // 16 bits on the pipe
    sent->duration_seconds = direct_peaks.duration_seconds;
    EXPECT_EQ(peaks->peaks, sent);
    // Starting at 11 s of the 12 s song at 48000 Hz, about one second of audio should arrive.
    listener.start(file, 11.0, 48000);
    QByteArray audio;
    // At most 200 waits of 50 ms, about ten seconds, each taking up to 4 MiB (1 << 22 bytes); the
    // loop ends early once the stream ends or fails.
    for (int waits = 0; waits < 200 && listener.pump(1 << 22) != PreviewStream::Status::ended &&
                        listener.status() != PreviewStream::Status::failed;
         ++waits) {
      listener.wait(std::chrono::milliseconds(50));
      audio += listener.take(1 << 22);
    }
    // Takes what the last pump left buffered after the loop stopped.
    audio += listener.take(1 << 22);
    EXPECT_EQ(listener.status(), PreviewStream::Status::ended) << listener.error().toStdString();
    // The last second of the song, give or take the encoders' padding.
    EXPECT_NEAR(double(audio.size()) / PCM_FRAME_BYTES / 48000, 1.0, 0.06);
  }
  testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace tracknook
