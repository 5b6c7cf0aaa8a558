/*
 * Runs the real sandboxed analysis child through IsolatedAudioAnalyzer and checks what the sandbox
 * allows. Probe file names make the child report, in the result's key, which operations were
 * refused or done. Running a program ends the child, and the next file gets a new one. When the
 * kernel appears to lack Landlock and seccomp, the child still analyses and prints a single line
 * on standard error. The development clips must give the same results inside the sandbox as in
 * this process. Sanitizer builds skip every test, since they run without the system-call filter.
 */
#include "audio/analysis_containment.h"

#include <gtest/gtest.h>
#include <linux/seccomp.h>
#include <seccomp.h>
#include <sys/prctl.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>

#include "audio/analysis_process.h"

namespace tracknook {
namespace {

// SANDBOXED_ANALYSIS_CHILD is a build-time string naming the sandboxed child program.
const QString SANDBOXED = QStringLiteral(SANDBOXED_ANALYSIS_CHILD);

// Passed as the stop check, so analyze is never asked to give up early.
bool never() {
  return false;
}

class SandboxTest : public testing::Test {
 protected:
  void SetUp() override {
    if (SANITIZER_BUILD) GTEST_SKIP() << "sanitizer builds run without the system-call filter";
  }
  // Each test gets its own analyzer, so a child killed in one test cannot affect another.
  IsolatedAudioAnalyzer analyzer{SANDBOXED};
};

TEST_F(SandboxTest, TheChildCanReadAndStartThreadsButNotConnectSpawnWriteOrSignal) {
  QTemporaryDir dir;
  QFile existing(dir.filePath(QStringLiteral("existing")));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("audio");
  existing.close();

  // The probe runs against the temporary directory, so the checks below can show that create,
  // mkdir and remove left no trace there.
  const auto result = analyzer.analyze(dir.filePath(QStringLiteral("probe-sandbox")), never);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->key.toStdString(),
            "inet-socket:refused unix-socket:refused fork:refused spawn:refused create:refused "
            "open-to-write:refused mkdir:refused remove:refused signal-parent:refused read:done "
            "thread:done");
  // Only the file made before the probe remains, and its content is still "audio", so the refused
  // writes changed nothing.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList{QStringLiteral("existing")});
  ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
  EXPECT_EQ(existing.readAll(), "audio");
}

TEST_F(SandboxTest, RunningAProgramEndsTheChildAndTheNextFileGetsANewOne) {
  // Running a program is not refused like the other operations; it ends the child, and analyze
  // turns that into an "Err" result with the signal number.
  EXPECT_EQ(analyzer.analyze(QStringLiteral("/music/probe-exec"), never),
            (AnalysisResult{"Err", "Err", "the analysis process ended unexpectedly (signal 31)"}));
  EXPECT_EQ(analyzer.analyze(QStringLiteral("/music/After.wav"), never),
            (AnalysisResult{"120", "After"}));
}

// Started from a thread whose own filter makes Landlock and seccomp look absent (as on an older
// kernel), the child says so in one line on standard error and still analyses.
TEST_F(SandboxTest, AKernelWithoutTheSandboxRunsTheChildWithoutItAndSaysSoOnce) {
  std::string errors;
  std::optional<AnalysisResult> result;
  std::thread([&] {
    // Without no-new-privileges, an unprivileged thread cannot load a seccomp filter.
    ASSERT_EQ(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0);
    // The unique_ptr frees the filter context even when a failing ASSERT returns early from the
    // lambda.
    const std::unique_ptr<void, void (*)(scmp_filter_ctx)> filter(seccomp_init(SCMP_ACT_ALLOW),
                                                                  seccomp_release);
    // landlock_create_ruleset fails with ENOSYS, the answer from a kernel that lacks Landlock.
    ASSERT_EQ(seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(ENOSYS),
                               SCMP_SYS(landlock_create_ruleset), 0),
              0);
    // Both seccomp and prctl(PR_SET_SECCOMP) fail with EINVAL, so the child cannot install its own
    // filter by either route.
    ASSERT_EQ(seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(EINVAL), SCMP_SYS(seccomp), 0), 0);
    ASSERT_EQ(seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(EINVAL), SCMP_SYS(prctl), 1,
                               SCMP_A0(SCMP_CMP_EQ, PR_SET_SECCOMP)),
              0);
    ASSERT_EQ(seccomp_load(filter.get()), 0);  // this thread and what it starts only
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    result = analyzer.analyze(QStringLiteral("/music/One.wav"), never);
    // The child is stopped while capture is still on, so whatever it wrote to standard error is in
    // errors.
    analyzer.stop();
    testing::internal::GetCapturedStdout();
    errors = testing::internal::GetCapturedStderr();
  }).join();
  EXPECT_EQ(result, (AnalysisResult{"120", "One"}));
  // The Landlock notice and the filter notice must share exactly one line.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_EQ(errors.rfind("TrackNookAudioEngine: runs without Landlock (", 0), 0u) << errors;
  EXPECT_NE(errors.find("; runs without a system-call filter ("), std::string::npos) << errors;
}

// Every decoder the development clips need works inside the sandbox, with the same answers as
// the analysis run in this unsandboxed process.
TEST_F(SandboxTest, DevelopmentClipsGiveTheSameAnswersInsideTheSandbox) {
  // The set lives beside the source tree; TRACKNOOK_EVAL_DIR points elsewhere (a worktree).
  const QDir clips(qEnvironmentVariable("TRACKNOOK_EVAL_DIR", QStringLiteral(TRACKNOOK_EVAL_DIR)) +
                   QStringLiteral("/dev"));
  // Only files with these audio extensions count, sorted by name so failures come in a stable
  // order.
  const QStringList names = clips.entryList(
      {"*.wav", "*.aiff", "*.flac", "*.mp3", "*.m4a", "*.ogg"}, QDir::Files, QDir::Name);
  if (names.isEmpty()) GTEST_SKIP() << "no development clips in " << clips.path().toStdString();
  testing::internal::CaptureStdout();
  for (const QString& name : names) {
    const QString path = clips.filePath(name);
    // The in-process analysis is the reference; it must succeed, so a clip that fails everywhere
    // cannot pass by matching.
    const AnalysisResult direct = analyze_audio(path);
    EXPECT_NE(direct.bpm, "Err") << name.toStdString();
    EXPECT_EQ(analyzer.analyze(path, never), direct) << name.toStdString();
  }
  testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace tracknook
