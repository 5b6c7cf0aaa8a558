// The update check seen from the window: the automatic check after start-up, a check the user
// asks for, the button's look, and the release dialog. The service's answers are injected.
#include <SQLiteCpp/Database.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStyle>
#include <atomic>

#include "core/updater/update_worker.h"
#include "main_window_fixture.h"
#include "message_box_watcher.h"
#include "support/test_https_server.h"

namespace tracknook::test {
namespace {

// The download page used in every injected release; opened pages are compared against it.
const QString PAGE = QStringLiteral("https://downloads.example.com/tracknook/1.4.0");

// Builds a found release: `newer` sets update_available and `required` sets force_update.
UpdateResult release(const QString& version, bool newer, bool required = false,
                     const QString& notes = QStringLiteral("Faster sync.")) {
  UpdateInfo::Fields fields;
  fields.latest_version = version;
  fields.download_url = PAGE;
  fields.release_notes = notes;
  fields.force_update = required;
  fields.update_available = newer;
  return UpdateInfo(fields);
}

class UpdateNotificationsTest : public MainWindowTest {
 protected:
  // A window whose checks answer `result`, and whose download pages are only recorded.
  // The seams are set before the event loop runs, so the check 2 s after start always uses them.
  std::unique_ptr<TrackNookWindow> open_checking_window(UpdateResult result) {
    // The check and page seams are set on the window right after construction. wait_for_sync then
    // lets start-up finish before the test continues.
    auto window = std::make_unique<TrackNookWindow>(TRACKNOOK_CONFIG);
    answer(*window, std::move(result));
    window->open_download_page = [this](const QString& url) {
      opened << url;
      return page_opens;
    };
    wait_for_sync(*window);
    return window;
  }

  // Replaces the service call with a function that counts calls and returns `result`. While
  // hold_check is set it keeps sleeping, which keeps a check in progress. Both counters are
  // atomics because the test thread reads them while a worker runs the check.
  void answer(TrackNookWindow& window, UpdateResult result) {
    window.update_check = [this, result](const QString&, const QString&,
                                         const UpdateCheckOptions&) {
      ++calls;
      while (hold_check)
        QThread::msleep(5);
      return result;
    };
  }

  // Waits until the check has ended and its result has reached the window.
  void wait_for_check(TrackNookWindow& window, int expected_calls) {
    // First waits until the expected number of calls is reached, then until the newest
    // UpdateWorker has finished. The extra 50 ms lets the window's event loop handle the result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == expected_calls; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const auto workers = window.findChildren<UpdateWorker*>();
          return !workers.isEmpty() && workers.constLast()->isFinished();
        },
        10000));
    QTest::qWait(50);
  }

  // Reads the same dynamic property the stylesheet uses for its accent rule on the update button.
  static bool shows_update(const TrackNookWindow& window) {
    return window.update_button->property("updateAvailable").toBool();
  }

  std::atomic<int> calls = 0;
  std::atomic<bool> hold_check = false;
  QStringList opened;
  // The value open_download_page returns; false makes opening the page fail.
  bool page_opens = true;
};

// An automatic check changes only the button: no box is shown and no page is opened. The tooltip
// shows the version with a capital V, so "v1.4.0" becomes "V1.4.0".
TEST_F(UpdateNotificationsTest, TheAutomaticCheckIsSilentUnlessItFindsANewerRelease) {
  struct Case {
    const char* name;
    UpdateResult result;
    bool update_shown;
    QString tooltip;
  };
  const Case cases[] = {
      {"newer, optional", release("v1.4.0", true), true, "Update Available: V1.4.0"},
      {"not newer", release("1.1.0", false), false, "Check for Updates"},
      {"no release", NoReleaseInfo("1.1.0"), false, "Check for Updates"},
      {"no answer", std::monostate(), false, "Check for Updates"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is shared by every case, so the call count starts again at zero for each window.
    calls = 0;
    auto window = open_checking_window(c.result);
    MessageBoxWatcher boxes;
    wait_for_check(*window, 1);
    EXPECT_EQ(shows_update(*window), c.update_shown);
    EXPECT_EQ(window->update_button->toolTip(), c.tooltip);
    EXPECT_TRUE(boxes.seen.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
  }
}

// A required release opens its dialog right after the automatic check. Even closing it without
// pressing a button opens the download page.
TEST_F(UpdateNotificationsTest, ARequiredReleaseOpensItsDialogAndEveryWayOfClosingItOpensThePage) {
  auto window = open_checking_window(release("1.4.0", true, true));
  MessageBoxWatcher boxes;  // closes the dialog without pressing a button
  wait_for_check(*window, 1);
  ASSERT_EQ(boxes.seen.size(), 1);
  EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
  EXPECT_EQ(boxes.seen[0].title, "Update Available");
  EXPECT_EQ(boxes.seen[0].text,
            "TrackNook V1.4.0 is available.\n\nFaster sync.\n\nThis update is required.");
  EXPECT_EQ(boxes.seen[0].buttons, QStringList({"Update Now"}));
  EXPECT_EQ(opened, QStringList({PAGE}));

  // Shown again from the button, in Chinese (the update texts have no Chinese form).
  window->toggle_language();
  // Clicking the button shows the already known release again, so the page opens a second time and
  // no new check is made (calls stays 1).
  MessageBoxWatcher press([](const SeenMessageBox&) { return QStringLiteral("Update Now"); });
  window->update_button->click();
  EXPECT_EQ(opened, QStringList({PAGE, PAGE}));
  EXPECT_EQ(calls, 1);
}

// With empty notes the dialog says none were provided. Both "Later" and closing the box leave the
// page unopened and the button still showing the update.
TEST_F(UpdateNotificationsTest, AnOptionalReleaseWaitsForTheButtonAndLaterKeepsItKnown) {
  auto window = open_checking_window(release("1.4.0", true, false, ""));
  wait_for_check(*window, 1);
  EXPECT_TRUE(shows_update(*window));

  for (const QString& answer : {QStringLiteral("Later"), QString()}) {
    MessageBoxWatcher boxes([&](const SeenMessageBox&) { return answer; });
    window->update_button->click();
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Information);
    EXPECT_EQ(boxes.seen[0].text,
              "TrackNook V1.4.0 is available.\n\nNo release notes were provided.");
    EXPECT_EQ(boxes.seen[0].buttons, QStringList({"Update Now", "Later"}));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(shows_update(*window));
  }

  // A page that cannot be opened is reported.
  page_opens = false;
  // When the page cannot be opened, a second box reports the failure after the release dialog.
  MessageBoxWatcher boxes([](const SeenMessageBox&) { return QStringLiteral("Update Now"); });
  window->update_button->click();
  EXPECT_EQ(opened, QStringList({PAGE}));
  ASSERT_EQ(boxes.seen.size(), 2);
  EXPECT_EQ(boxes.seen[1].title, "Update Check Failed");
  EXPECT_EQ(boxes.seen[1].text, "Could not open the download page.");
  EXPECT_EQ(calls, 1);  // the known release is shown; no new check is made
}

// Notes with markup and a brace token are shown as plain text and left unsubstituted, so {version}
// appears as written.
TEST_F(UpdateNotificationsTest, ReleaseNotesAreShownAsPlainText) {
  const QString notes = QStringLiteral("<a href='https://evil.test/'>Get it</a> {version}");
  auto window = open_checking_window(release("1.4.0", true, false, notes));
  wait_for_check(*window, 1);
  MessageBoxWatcher boxes;
  window->update_button->click();
  ASSERT_EQ(boxes.seen.size(), 1);
  EXPECT_TRUE(boxes.seen[0].plain_text);
  EXPECT_EQ(boxes.seen[0].text, "TrackNook V1.4.0 is available.\n\n" + notes);
}

// Each case opens a window whose automatic check gets no answer and stays silent. The case's
// result is then swapped in and the button is clicked, which makes a second call that always
// reports its outcome.
TEST_F(UpdateNotificationsTest, ACheckTheUserAskedForReportsEveryOutcome) {
  struct Case {
    const char* name;
    UpdateResult result;
    QMessageBox::Icon icon;
    QString title;
    QString text;
  };
  const Case cases[] = {
      {"no release", NoReleaseInfo("1.1.0"), QMessageBox::Information, "Check for Updates",
       "No update version is currently available."},
      {"up to date", release("v1.1.0", false), QMessageBox::Information, "Check for Updates",
       "TrackNook is up to date (V1.1.0)."},
      {"no answer", std::monostate(), QMessageBox::Warning, "Update Check Failed",
       "Could not check for updates. Try again later."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls = 0;
    auto window = open_checking_window(std::monostate());
    wait_for_check(*window, 1);
    answer(*window, c.result);
    MessageBoxWatcher boxes;
    window->update_button->click();
    wait_for_check(*window, 2);
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0].icon, c.icon);
    EXPECT_EQ(boxes.seen[0].title, c.title);
    EXPECT_EQ(boxes.seen[0].text, c.text);
  }

  // A newer optional release found by the user's check only changes the button.
  calls = 0;
  // An optional newer release found by a check the user asked for shows no box and only sets the
  // button's update state.
  auto window = open_checking_window(std::monostate());
  wait_for_check(*window, 1);
  answer(*window, release("1.4.0", true));
  MessageBoxWatcher boxes;
  window->update_button->click();
  wait_for_check(*window, 2);
  EXPECT_TRUE(boxes.seen.isEmpty());
  EXPECT_TRUE(shows_update(*window));
}

// hold_check keeps the automatic check running while the user clicks. The click neither starts a
// second check nor reports the automatic check's empty result. The extra 100 ms gives any late
// check time to show up.
TEST_F(UpdateNotificationsTest, AClickDuringTheAutomaticCheckReportsNothing) {
  hold_check = true;
  auto window = open_checking_window(std::monostate());
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 10000));
  MessageBoxWatcher boxes;
  window->update_button->click();
  hold_check = false;
  wait_for_check(*window, 1);
  QTest::qWait(100);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(boxes.seen.isEmpty());
}

// An immediate transaction holds the catalogue's write lock, so the sync blocks and close() stays
// pending. Waiting 2.5 s passes the 2 s start time of the automatic check, yet no check or worker
// is created. Rolling back lets the sync end and the pending close hide the window.
TEST_F(UpdateNotificationsTest, NoCheckStartsOnceACloseIsRequested) {
  auto window = open_checking_window(std::monostate());
  window->show();
  // A sync that waits for the catalogue keeps the close pending past the check's start time.
  SQLite::Database lock(db_path.toStdString(), SQLite::OPEN_READWRITE);
  lock.exec("BEGIN IMMEDIATE");
  window->start_sync();
  EXPECT_FALSE(window->close());
  QTest::qWait(2500);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(window->findChildren<UpdateWorker*>().isEmpty());
  window->update_button->click();  // the window is disabled; a direct click changes nothing
  EXPECT_EQ(calls, 0);
  lock.exec("ROLLBACK");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
}

// Runs the real check against a local HTTPS server signed by a test CA. The options name a
// platform, architecture, OS version and channel that the answer lists, and a host suffix that
// matches its download address. A newer optional release is expected to update only the button,
// after exactly one request.
TEST_F(UpdateNotificationsTest, TheAutomaticCheckAsksTheServiceOverHttpsAndShowsItsRelease) {
  TestCertificates certificates;
  ASSERT_TRUE(certificates.error().isEmpty()) << certificates.error().toStdString();
  const QJsonObject answer{
      {"app_id", TRACKNOOK_CONFIG.app_id},
      {"latestVersion", "v9.0.0"},
      {"downloadUrl", "https://downloads.tracknook.test/TrackNook-9.0.0.dmg"},
      {"releaseNotes", "Faster scans."},
      {"forceUpdate", false},
      {"minimumVersion", "1.0.0"},
      {"publishedAt", "2026-05-01T12:00:00+02:00"},
      {"platform", "macos"},
      {"channel", "stable"},
      {"architectures", QJsonArray{"arm64", "x86_64"}},
      {"minimumOS", "15.0"},
  };
  TestHttpsServer server(certificates.server_config("server"), [&](const ReceivedRequest&) {
    return http_answer(200, "application/json", QJsonDocument(answer).toJson());
  });

  auto window = std::make_unique<TrackNookWindow>(TRACKNOOK_CONFIG);
  window->update_check_options.base_url = server.url("/api/v1");
  window->update_check_options.ca_bundle_path = certificates.ca_bundle();
  window->update_check_options.allowed_download_host_suffixes = {"tracknook.test"};
  window->update_check_options.platform_name = "macos";
  window->update_check_options.architecture = "x86_64";
  window->update_check_options.os_version = QString("15.1");
  window->update_check_options.channel = "stable";
  MessageBoxWatcher boxes;
  EXPECT_TRUE(QTest::qWaitFor([&] { return shows_update(*window); }, 20000));
  EXPECT_EQ(window->update_button->toolTip(), "Update Available: V9.0.0");
  EXPECT_EQ(server.requests().size(), 1);
  EXPECT_TRUE(boxes.seen.isEmpty());
  // Lets the start-up sync finish before the window is destroyed, as open_checking_window does for
  // the other tests.
  wait_for_sync(*window);
}

}  // namespace
}  // namespace tracknook::test
