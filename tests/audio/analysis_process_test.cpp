/*
 * Tests IsolatedAudioAnalyzer against a fake child program whose behaviour follows the requested
 * file name: it can answer, hang, crash, exit, allocate without bound or report its limits. The
 * analyzer keeps one child across files and project reads. After a death, a timeout or a stop it
 * starts a new child for the next request, and a failure costs only the file at hand, which is
 * reported as "Err" or an empty result. The lower layers are tested too: start-up argument checks,
 * the frame codec (a 4-byte little-endian length, then a tagged payload of length-prefixed texts)
 * and the child's request loop over a pair of pipes.
 */
#include "audio/analysis_process.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "audio/project_file_fixtures.h"

namespace tracknook {
namespace {

// A file that failed: "Err" for both values, and why in words that contain `reason`.
MATCHER_P(FailedBecause, reason, "") {
  *result_listener << "error \"" << (arg ? arg->error.toStdString() : "none") << "\"";
  // An empty reason matches any error text, since QString::contains is true for an empty string.
  return arg && arg->bpm == "Err" && arg->key == "Err" && arg->error.contains(reason);
}
// FAKE_ANALYSIS_CHILD is a build-time string naming the fake child program.
const QString CHILD = QStringLiteral(FAKE_ANALYSIS_CHILD);

bool never() {
  return false;
}

// True when this process has no child at all, neither running nor a zombie.
bool no_child_remains() {
  // waitpid returns -1 with ECHILD only when there is no child at all; 0 means a child is running,
  // and a positive value means a zombie was reaped, which also makes this false.
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

class IsolatedAnalyzerTest : public testing::Test {
 protected:
  void TearDown() override {
    // Each test ends with a stop and a check that no running or zombie child is left behind.
    analyzer.stop();
    EXPECT_TRUE(no_child_remains());
  }
  IsolatedAudioAnalyzer analyzer{CHILD};
};

TEST_F(IsolatedAnalyzerTest, OneChildServesEveryFileAndItsLinesReachStandardOutput) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(analyzer.analyze("/music/One.wav", never), (AnalysisResult{"120", "One"}));
  // The process id is recorded so the next check can show that the second file reuses the same
  // child.
  const auto first_child = analyzer.process_id();
  EXPECT_EQ(analyzer.analyze("/music/Zwei Tür.wav", never), (AnalysisResult{"120", "Zwei Tür"}));
  EXPECT_EQ(analyzer.process_id(), first_child);
  analyzer.stop();
  EXPECT_EQ(analyzer.process_id(), std::nullopt);
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("[*] Analyzing Audio: /music/One.wav\n"), std::string::npos);
}

#ifdef __linux__
TEST_F(IsolatedAnalyzerTest, TheChildHoldsOnlyStandardStreamsAndItsTwoPipeEnds) {
  // Opened without O_CLOEXEC, this descriptor would reach the child unless the start-up closes it.
  const int leaked = ::open("/dev/null", O_RDONLY);  // not close-on-exec
  const auto result = analyzer.analyze("/music/list-descriptors", never);
  ::close(leaked);
  // The child lists its open descriptors as the key: the three standard streams plus descriptors 3
  // and 4 for the pipes, and not the leaked one.
  EXPECT_EQ(result, (AnalysisResult{"120", "0 1 2 3 4"}));
}
#endif

struct DeathCase {
  const char* file;
  const char* line;    // the one "[!]" line the death prints
  const char* reason;  // what the project's "Err" is stored with
};

class ChildDeathTest : public IsolatedAnalyzerTest,
                       public testing::WithParamInterface<DeathCase> {};

TEST_P(ChildDeathTest, CostsOneFileSaysSoOnceAndTheNextFileGetsANewChild) {
  // A first file starts a child, so the check at the end can show the death was followed by a new
  // one.
  EXPECT_EQ(analyzer.analyze("/music/warm-up.wav", never), (AnalysisResult{"120", "warm-up"}));
  const auto first_child = analyzer.process_id();

  testing::internal::CaptureStdout();
  EXPECT_THAT(analyzer.analyze(QStringLiteral("/music/") + GetParam().file, never),
              FailedBecause(QString::fromUtf8(GetParam().reason)));
  const std::string output = testing::internal::GetCapturedStdout();
  // Exactly one line is printed, so the death is reported once and not again when the next file
  // restarts the child.
  EXPECT_EQ(output, std::string(GetParam().line) + "\n");

  EXPECT_EQ(analyzer.analyze("/music/After.wav", never), (AnalysisResult{"120", "After"}));
  EXPECT_NE(analyzer.process_id(), first_child);
}

// A death shows either as the end of the reply stream (the child held nothing else open) or, when
// a grandchild keeps the stream open, through the liveness test.
INSTANTIATE_TEST_SUITE_P(
    Deaths, ChildDeathTest,
    testing::Values(
        DeathCase{
            "segv.wav",
            "[!] Analysis process ended unexpectedly while reading /music/segv.wav: signal 11",
            "the analysis process ended unexpectedly (signal 11)"},
        DeathCase{
            "abort.wav",
            "[!] Analysis process ended unexpectedly while reading /music/abort.wav: signal 6",
            "the analysis process ended unexpectedly (signal 6)"},
        DeathCase{
            "exit.wav",
            "[!] Analysis process ended unexpectedly while reading /music/exit.wav: exit code 3",
            "the analysis process ended unexpectedly (exit code 3)"},
        DeathCase{"held-segv.wav", "[!] Audio analysis process crashed (exit code -11)",
                  "the analysis process ended unexpectedly"},
        DeathCase{"held-abort.wav", "[!] Audio analysis process crashed (exit code -6)",
                  "the analysis process ended unexpectedly"},
        DeathCase{"held-exit.wav", "[!] Audio analysis process crashed (exit code 3)",
                  "the analysis process ended unexpectedly"}));

// The child is kept: kill with signal 0 only checks that the process exists.
TEST_F(IsolatedAnalyzerTest, AReplyThatIsNotAPairFailsTheFileAndKeepsTheChild) {
  EXPECT_THAT(analyzer.analyze("/music/garbage.wav", never),
              FailedBecause(QStringLiteral("unreadable reply")));
  const auto child = analyzer.process_id();
  ASSERT_TRUE(child);
  EXPECT_EQ(::kill(static_cast<pid_t>(*child), 0), 0);
}

class StopWhileBusyTest : public IsolatedAnalyzerTest,
                          public testing::WithParamInterface<const char*> {};

// The child is busy (or ignores the termination request, or sent half a reply): a stop request
// still ends analyze with none, and the child is gone when it returns.
TEST_P(StopWhileBusyTest, StopRequestEndsTheWaitAndTheChild) {
  EXPECT_EQ(analyzer.analyze("/music/warm-up.wav", never), (AnalysisResult{"120", "warm-up"}));
  int asked = 0;
  // The stop check returns true on its fourth call, so the first three turns of the wait continue.
  const auto interrupted = [&] { return ++asked > 3; };
  EXPECT_EQ(analyzer.analyze(QStringLiteral("/music/") + GetParam(), interrupted), std::nullopt);
  EXPECT_EQ(asked, 4);  // asked on every turn of the wait, answered at once when true
  EXPECT_EQ(analyzer.process_id(), std::nullopt);
  EXPECT_TRUE(no_child_remains());
}

INSTANTIATE_TEST_SUITE_P(Busy, StopWhileBusyTest,
                         testing::Values("hang.wav", "stubborn-hang.wav", "partial.wav"));

// A file that never answers: the fake child hangs (also deaf to SIGTERM), or the real analysis
// blocks opening a FIFO named like audio.
class DeadlineTest : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0); }
  void TearDown() override {
    analyzer.stop();
    EXPECT_TRUE(no_child_remains());
  }
  // Short, yet long enough for a fresh child to load its libraries on a busy machine.
  static constexpr std::chrono::milliseconds DEADLINE{3000};
  QTemporaryDir dir;
  // dir is declared before fifo, so it is built first and filePath has a real directory to point
  // into.
  const QString fifo = dir.filePath(QStringLiteral("Song.wav"));
  IsolatedAudioAnalyzer analyzer{CHILD, DEADLINE};
};

TEST_P(DeadlineTest, AFileWithoutAnswerEndsInErrAndTheNextFileGetsANewChild) {
  // Parameters that start with '/' are fake-child file names; "fifo" picks the FIFO made in SetUp.
  const QString file = GetParam()[0] == '/' ? QString::fromUtf8(GetParam()) : fifo;
  EXPECT_EQ(analyzer.analyze("/music/warm-up.wav", never), (AnalysisResult{"120", "warm-up"}));
  const auto first_child = analyzer.process_id();

  testing::internal::CaptureStdout();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THAT(analyzer.analyze(file, never),
              FailedBecause(QStringLiteral("the analysis took longer than 3 s")));
  const auto took = std::chrono::steady_clock::now() - start;
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_GE(took, DEADLINE);
  // The upper bound shows the timeout ended the child at once, not after stop's longer waits.
  EXPECT_LT(took, DEADLINE + std::chrono::seconds(5));  // ended at once, not after stop()'s waits
  const std::string line = "[!] Audio analysis timed out after 3 s: " + file.toStdString() + "\n";
  EXPECT_NE(output.find(line), std::string::npos) << output;
  // The first and last "[!]" being at the same place means exactly one warning was printed.
  EXPECT_EQ(output.find("[!]"), output.rfind("[!]")) << output;  // one line only

  EXPECT_EQ(analyzer.analyze("/music/After.wav", never), (AnalysisResult{"120", "After"}));
  EXPECT_NE(analyzer.process_id(), first_child);
}

INSTANTIATE_TEST_SUITE_P(NoAnswer, DeadlineTest,
                         testing::Values("/music/hang.wav", "/music/stubborn-hang.wav", "fifo"));

TEST_F(IsolatedAnalyzerTest, LimitsHoldBeforeTheFirstFileAndTheCpuBudgetIsPerRequest) {
  // >> 20 turns the byte limit into MiB, which is how the probe reports it, e.g. 4 GiB (4294967296
  // bytes) becomes 4096.
  const std::string expected_start =
      "core:0 address-space:" + std::to_string(ANALYSIS_ADDRESS_SPACE_LIMIT >> 20) + " cpu-left:";
  // Two requests to the same child must both see nearly the full CPU budget, so the budget is
  // renewed for each request rather than used up across them.
  for (int request = 0; request < 2; ++request) {
    const auto result = analyzer.analyze("/music/probe-limits", never);
    ASSERT_TRUE(result);
    const std::string limits = result->key.toStdString();
    // Sanitizer builds still make the request but skip the limit checks.
    if (SANITIZER_BUILD) continue;
    ASSERT_EQ(limits.rfind(expected_start, 0), 0u) << limits;
    const long long cpu_left = std::stoll(limits.substr(expected_start.size()));
    EXPECT_GE(cpu_left, ANALYSIS_CPU_BUDGET.count()) << limits;
    EXPECT_LE(cpu_left, ANALYSIS_CPU_BUDGET.count() + 2) << limits;
  }
}

TEST_F(IsolatedAnalyzerTest, AnAllocationWithoutBoundEndsInErrAtTheCap) {
  if (SANITIZER_BUILD) GTEST_SKIP() << "sanitizer builds run without the address-space cap";
  // An empty reason accepts any error text; only the "Err" pair is required.
  EXPECT_THAT(analyzer.analyze("/music/alloc.wav", never), FailedBecause(QString()));
  EXPECT_EQ(analyzer.analyze("/music/After.wav", never), (AnalysisResult{"120", "After"}));
}

TEST_F(IsolatedAnalyzerTest, StopIsHarmlessWithoutAChildOnADeadChildAndTwice) {
  analyzer.stop();
  EXPECT_EQ(analyzer.analyze("/music/One.wav", never), (AnalysisResult{"120", "One"}));
  const pid_t child = static_cast<pid_t>(*analyzer.process_id());
  ::kill(child, SIGKILL);
  analyzer.stop();
  analyzer.stop();
  EXPECT_EQ(analyzer.process_id(), std::nullopt);
  EXPECT_TRUE(no_child_remains());
  EXPECT_EQ(analyzer.analyze("/music/Two.wav", never), (AnalysisResult{"120", "Two"}));
}

TEST(IsolatedAnalyzer, AProgramThatCannotStartThrowsAndLeavesNoProcess) {
  IsolatedAudioAnalyzer analyzer(QStringLiteral("/nonexistent/analysis-child"));
  // The start failure reaches the caller as an exception, not as an "Err" result.
  EXPECT_THROW(analyzer.analyze("/music/One.wav", never), std::runtime_error);
  EXPECT_EQ(analyzer.process_id(), std::nullopt);
  analyzer.stop();
  EXPECT_TRUE(no_child_remains());
}

TEST(IsolatedAnalyzer, DestructionEndsTheChild) {
  {
    IsolatedAudioAnalyzer analyzer(CHILD);
    EXPECT_EQ(analyzer.analyze("/music/One.wav", never), (AnalysisResult{"120", "One"}));
  }
  EXPECT_TRUE(no_child_remains());
}

// Started by hand with the marker but without the pipe ends of a parent, the program never goes
// on as anything else: it ends at once with status 2.
TEST(AnalysisProcessStart, MalformedStartsEndAtOnce) {
  // This process's own id stands as the parent id where a case needs one that does exist.
  const QString me = QString::number(QCoreApplication::applicationPid());
  // The cases: too few arguments, a descriptor that is not a number, the same descriptor twice,
  // the marker not first, an extra argument, descriptors never handed over, and a parent that did
  // not start the program.
  const std::vector<QStringList> starts = {
      {ANALYSIS_PROCESS_MARKER},
      {ANALYSIS_PROCESS_MARKER, "3", "4"},
      {ANALYSIS_PROCESS_MARKER, "x", "4", me},
      {ANALYSIS_PROCESS_MARKER, "3", "3", me},
      {"--verbose", ANALYSIS_PROCESS_MARKER, "3", "4", me},
      {ANALYSIS_PROCESS_MARKER, "3", "4", me, "extra"},
      {ANALYSIS_PROCESS_MARKER, "3", "4", me},        // descriptors 3 and 4 were not handed over
      {ANALYSIS_PROCESS_MARKER, "0", "1", "999999"},  // not started by that parent
  };
  for (const QStringList& arguments : starts) {
    QProcess process;
    process.start(CHILD, arguments);
    ASSERT_TRUE(process.waitForFinished(10000)) << arguments.join(' ').toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // Every malformed start must end normally with status 2, never hang or go on as the app.
    EXPECT_EQ(process.exitCode(), 2) << arguments.join(' ').toStdString();
  }
}

TEST(AnalysisProcessStart, RecognisesTheMarkerAndParsesThePipeEnds) {
  char program[] = "tracknook", marker[] = "--tracknook-analysis-process", three[] = "3",
       four[] = "4", parent[] = "77", other[] = "--style";
  // The marker as the first argument, followed by exactly two descriptors and a parent id, parses
  // into AnalysisPipes{3, 4, 77}.
  char* good[] = {program, marker, three, four, parent};
  EXPECT_TRUE(is_analysis_process_start(5, good));
  EXPECT_EQ(analysis_process_pipes(5, good), (AnalysisPipes{3, 4, 77}));
  // The marker is recognised anywhere, but the pipes are parsed only when it comes first, so this
  // start gives no pipes.
  char* late_marker[] = {program, other, marker};
  EXPECT_TRUE(is_analysis_process_start(3, late_marker));
  EXPECT_EQ(analysis_process_pipes(3, late_marker), std::nullopt);
  char* app[] = {program, other};
  EXPECT_FALSE(is_analysis_process_start(2, app));
}

TEST(AnalysisFraming, RepliesAndRequestsSurviveTheTrip) {
  for (const AnalysisResult& result : {AnalysisResult{"128", "A minor"}, AnalysisResult{"", ""},
                                       AnalysisResult{"Err", "Err", "cannot decode: Invalid data"},
                                       AnalysisResult{"٩٠", "F♯ major"}}) {
    // A stop frame follows each reply, so the check below can show that _take_frame removes only
    // the first frame.
    QByteArray stream = _encode_reply(result) + _encode_stop();
    QByteArray payload;
    ASSERT_EQ(_take_frame(stream, payload), FrameStatus::complete);
    EXPECT_EQ(_decode_reply(payload), result);
    EXPECT_EQ(stream, _encode_stop());
  }
  for (const QString& path : {QStringLiteral("/a/Song.wav"), QStringLiteral("S"), QString(),
                              QStringLiteral("C:\\Mixes\\歌.flac")}) {
    QByteArray stream = _encode_request(path);
    QByteArray payload;
    ASSERT_EQ(_take_frame(stream, payload), FrameStatus::complete);
    EXPECT_EQ(_decode_request(payload), path);
  }
  QByteArray stop = _encode_stop();
  QByteArray payload;
  ASSERT_EQ(_take_frame(stop, payload), FrameStatus::complete);
  // The stop frame is a frame too, but decodes as no request.
  EXPECT_EQ(_decode_request(payload), std::nullopt);
}

TEST(AnalysisFraming, OnlyAPairOfTwoTextsIsAReply) {
  // mid(4) drops the frame's length prefix, leaving the tagged payload.
  const QByteArray pair = _encode_reply({"128", "A minor"}).mid(4);
  const struct {
    const char* name;
    QByteArray payload;
  } cases[] = {
      {"empty", QByteArray()},
      {"request tag", QByteArray("P") + pair.mid(1)},
      {"one text", QByteArray("R\x03\x00\x00\x00"
                              "128",
                              8)},
      {"three texts", pair + QByteArray("\x01\x00\x00\x00x", 5)},
      {"trailing byte", pair + QByteArray(1, '\0')},
      {"length past the end", QByteArray("R\xff\x00\x00\x00"
                                         "1",
                                         6)},
      {"invalid UTF-8", QByteArray("R\x01\x00\x00\x00\xff\x01\x00\x00\x00x", 11)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(_decode_reply(c.payload), std::nullopt) << c.name;
}

TEST(AnalysisFraming, FramesAreCutOnlyWhenWhole) {
  const QByteArray whole = _encode_reply({"1", "2"});
  // Every prefix shorter than the frame is incomplete and leaves the buffer untouched, so bytes
  // still to come can be appended to it.
  for (qsizetype size = 0; size < whole.size(); ++size) {
    QByteArray part = whole.left(size);
    QByteArray payload;
    EXPECT_EQ(_take_frame(part, payload), FrameStatus::incomplete) << size;
    EXPECT_EQ(part.size(), size);
  }
  // A length prefix of 0x7fffffff is refused as oversized at once, rather than waiting for that
  // many bytes.
  QByteArray huge("\xff\xff\xff\x7f", 4);
  QByteArray payload;
  EXPECT_EQ(_take_frame(huge, payload), FrameStatus::oversized);
}

TEST(AnalysisFraming, ProjectRequestsAndRepliesSurviveTheTrip) {
  // Stated values round-trip with either value absent or both, and each kind of reply is refused
  // by the other's decoder.
  for (const StatedValues& values :
       {StatedValues{"128.5", "Gb Min"}, StatedValues{"90", std::nullopt},
        StatedValues{std::nullopt, "C Min"}, StatedValues{}}) {
    QByteArray stream = _encode_stated_reply(values);
    QByteArray payload;
    ASSERT_EQ(_take_frame(stream, payload), FrameStatus::complete);
    EXPECT_EQ(_decode_stated_reply(payload), values);
    EXPECT_EQ(_decode_reply(payload), std::nullopt) << "not an audio reply";
  }
  QByteArray stream = _encode_project_request("/p/Song.logicx");
  QByteArray payload;
  ASSERT_EQ(_take_frame(stream, payload), FrameStatus::complete);
  EXPECT_EQ(_decode_project_request(payload), "/p/Song.logicx");
  EXPECT_EQ(_decode_request(payload), std::nullopt) << "not an audio request";

  const QByteArray reply = _encode_stated_reply({"120", "A Min"}).mid(4);
  for (const QByteArray& bad :
       {QByteArray(), _encode_reply({"120", "A Min"}).mid(4), reply.left(reply.size() - 1),
        QByteArray(reply + QByteArray(1, '\0'))})
    EXPECT_EQ(_decode_stated_reply(bad), std::nullopt) << bad.toHex().toStdString();
}

TEST_F(IsolatedAnalyzerTest, ReadsProjectFilesInTheSameChildAndACrashCostsThatFileOnly) {
  QTemporaryDir dir;
  const QString flp = dir.filePath("Beat.flp");
  const QString crashing = dir.filePath("segv.flp");
  // Both files hold the same data; only the name "segv" makes the fake child crash.
  ASSERT_TRUE(test::write_file(flp, test::FlpWriter().dword_event(156, 140000).file()));
  ASSERT_TRUE(test::write_file(crashing, test::FlpWriter().dword_event(156, 140000).file()));

  testing::internal::CaptureStdout();
  EXPECT_EQ(analyzer.read_project_file(flp, never), (StatedValues{"140", std::nullopt}));
  const auto first_child = analyzer.process_id();
  EXPECT_EQ(analyzer.analyze("/music/One.wav", never), (AnalysisResult{"120", "One"}));
  EXPECT_EQ(analyzer.process_id(), first_child);
  // A crash while reading a project gives an empty result, not a failure, and the next read starts
  // a new child.
  EXPECT_EQ(analyzer.read_project_file(crashing, never), StatedValues{});
  EXPECT_EQ(analyzer.read_project_file(flp, never), (StatedValues{"140", std::nullopt}));
  EXPECT_NE(analyzer.process_id(), first_child);
  EXPECT_EQ(analyzer.read_project_file(dir.filePath("missing.flp"), never), StatedValues{});
  // A stop check that is already true gives no result and leaves no child.
  EXPECT_EQ(analyzer.read_project_file(flp, [] { return true; }), std::nullopt);
  EXPECT_EQ(analyzer.process_id(), std::nullopt);
  testing::internal::GetCapturedStdout();
}

TEST(AnalysisFraming, ContentsRepliesSurviveTheTripAndAreCutToFitAFrame) {
  ProjectContents contents;
  contents.version = "REAPER 7.15";
  contents.tempo = 128;
  contents.add_plugin("Pro-Q 3", "FabFilter", "VST3");
  contents.add_sample("Audio/kick.wav", 10);
  contents.title = QStringLiteral("\uFEFFNight Drive");  // not a byte-order mark to drop
  QByteArray stream = _encode_contents_reply(contents);
  QByteArray payload;
  ASSERT_EQ(_take_frame(stream, payload), FrameStatus::complete);
  EXPECT_EQ(_decode_contents_reply(payload), contents);
  EXPECT_EQ(_decode_stated_reply(payload), std::nullopt);
  // A payload one byte short is refused, so a cut-off reply is never taken for a shorter whole
  // one.
  EXPECT_EQ(_decode_contents_reply(payload.left(payload.size() - 1)), std::nullopt);

  stream = _encode_contents_request("/p/Song.rpp");
  ASSERT_EQ(_take_frame(stream, payload), FrameStatus::complete);
  EXPECT_EQ(_decode_contents_request(payload), "/p/Song.rpp");
  EXPECT_EQ(_decode_project_request(payload), std::nullopt);

  // Thousands of long paths do not fit one frame: the reply keeps what fits and says so.
  ProjectContents huge;
  // 4000 paths of about 1004 characters each are more than one frame holds.
  for (int i = 0; i < 4000; ++i)
    huge.add_sample(QString(1000, u'x') + QString::number(i));
  stream = _encode_contents_reply(huge);
  ASSERT_EQ(_take_frame(stream, payload), FrameStatus::complete);
  const auto cut = _decode_contents_reply(payload);
  ASSERT_TRUE(cut);
  EXPECT_TRUE(cut->truncated);
  // The cut reply keeps over a hundred samples in their original order, starting with the first.
  EXPECT_GT(cut->samples.size(), 100u);
  EXPECT_EQ(cut->samples.front(), huge.samples.front());
}

TEST_F(IsolatedAnalyzerTest, ReadsContentsInTheChildAndABadProjectCostsThatProjectOnly) {
  QTemporaryDir dir;
  const QString good = dir.filePath("Mix.rpp");
  const QByteArray project =
      "<REAPER_PROJECT 0.1 \"7.0/win64\" 1\n TEMPO 100 4 4\n"
      " <TRACK\n  <FXCHAIN\n   <VST \"VST3: EQ (Maker)\" eq.vst3\n   >\n"
      "  >\n >\n>\n";
  ASSERT_TRUE(test::write_file(good, project));
  ASSERT_TRUE(test::write_file(dir.filePath("Corrupt.als"), "\x1f\x8b not really gzip"));
  ASSERT_TRUE(test::write_file(dir.filePath("segv.rpp"), project));
  ASSERT_TRUE(test::write_file(dir.filePath("hang.rpp"), project));
  // Short enough for the hanging project, long enough for a child to start on a busy machine.
  IsolatedAudioAnalyzer quick(CHILD, std::chrono::seconds(3));

  testing::internal::CaptureStdout();
  const auto read = quick.read_contents(good, never);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->status, ContentsStatus::read);
  EXPECT_EQ(read->tempo, 100);
  EXPECT_EQ(read->plugins, (std::vector<ContentsPlugin>{{"EQ", "Maker", "VST3", 1}}));
  const auto child = quick.process_id();
  EXPECT_EQ(quick.read_contents(dir.filePath("Corrupt.als"), never)->status,
            ContentsStatus::failed);
  // An unreadable project gives a "failed" status without ending the child.
  EXPECT_EQ(quick.process_id(), child) << "a corrupt file costs no process";
  for (const char* name : {"segv.rpp", "hang.rpp"}) {
    EXPECT_EQ(quick.read_contents(dir.filePath(name), never)->status, ContentsStatus::failed)
        << name;
    // After each crash or hang, the good project reads again in a new child.
    EXPECT_EQ(quick.read_contents(good, never)->status, ContentsStatus::read) << "after " << name;
  }
  // An unknown project format is reported as unsupported, not as failed.
  EXPECT_EQ(quick.read_contents(dir.filePath("Song.bwproject"), never)->status,
            ContentsStatus::unsupported);
  EXPECT_EQ(quick.read_contents(good, [] { return true; }), std::nullopt);
  EXPECT_EQ(quick.process_id(), std::nullopt);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("[!] Project File Error: "), std::string::npos) << printed;
}

// Echoes the path back as the key, so each reply can be matched to its request.
AnalysisResult echo_name(const QString& path) {
  return {QStringLiteral("90"), path};
}

StatedValues state_name(const QString& path) {
  return {QStringLiteral("100"), path};
}

ProjectContents contents_named(const QString& path) {
  ProjectContents contents;
  contents.title = path;
  return contents;
}

// The request loop runs on a thread over two real pipes, with functions that echo the path, so the
// order of replies can be checked.
TEST(AnalysisProcessMain, AnswersInOrderAndClosesBothEndsAtTheStopMarker) {
  int command[2], result[2];
  ASSERT_EQ(::pipe(command), 0);
  ASSERT_EQ(::pipe(result), 0);
  std::thread child(_analysis_process_main, PipeEnd(command[0]), PipeEnd(result[1]), echo_name,
                    state_name, contents_named);
  PipeEnd to_child(command[1]);
  PipeEnd from_child(result[0]);
  // The request written after the stop marker must never be answered.
  const QByteArray requests = _encode_request("a") + _encode_project_request("p.als") +
                              _encode_contents_request("c.rpp") + _encode_request("b") +
                              _encode_stop() + _encode_request("never read");
  ASSERT_TRUE(_write_all(to_child, requests.constData(), requests.size()));
  // join returns only because the loop ends at the stop marker; otherwise the test would hang
  // here.
  child.join();

  QByteArray replies;
  char chunk[256];
  // Reading until end of stream or an error collects every reply the loop wrote before it closed
  // its end.
  for (std::ptrdiff_t count; (count = _read_some(from_child, chunk, sizeof chunk)) > 0;)
    replies.append(chunk, count);  // ends at the end of the stream: the loop closed its end
  EXPECT_EQ(replies, _encode_reply({"90", "a"}) + _encode_stated_reply({"100", "p.als"}) +
                         _encode_contents_reply(contents_named("c.rpp")) +
                         _encode_reply({"90", "b"}));
  // The loop's read end is closed too: writing now fails instead of raising SIGPIPE.
  EXPECT_FALSE(_write_all(to_child, "x", 1));
}

}  // namespace
}  // namespace tracknook
