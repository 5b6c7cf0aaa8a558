// Opening and revealing projects: the command each desktop gets, built and recorded here without
// starting anything, and the web addresses the browser is allowed to open.
#include <gtest/gtest.h>

#include <QList>

#include "core/i18n.h"
#include "recorded_launches.h"
#include "ui/platform/desktop_command.h"
#include "ui/platform/platform_tools.h"

namespace tracknook::test {
namespace {

using Kind = DesktopCommand::Kind;

// Spaces, quotes and a shell substitution must reach the program as one plain argument.
const QString TRICKY = QStringLiteral("/Users/me/My Songs/\"Take 2\" $(rm -rf ~); `x`.als");

// Each field is compared on its own so a failure names the kind, program or arguments that differ.
TEST(DesktopCommands, EverySystemGetsEachPathAsOneArgument) {
  struct Case {
    const char* name;
    DesktopCommand actual;
    DesktopCommand expected;
  };
  const QList<Case> cases = {
      {"windows open",
       open_command(DesktopSystem::Windows, TRICKY),
       {Kind::ShellOpen, {}, {TRICKY}}},
      {"windows reveal folder",
       reveal_command(DesktopSystem::Windows, "C:/Music/My Songs", true),
       {Kind::ShellOpen, {}, {"C:/Music/My Songs"}}},
      {"windows reveal file",
       reveal_command(DesktopSystem::Windows, "C:/Music//My Songs/./old/../Song $(x).als", false),
       {Kind::RunProgram, "explorer", {"/select,C:\\Music\\My Songs\\Song $(x).als"}}},
      {"macos open",
       open_command(DesktopSystem::MacOS, TRICKY),
       {Kind::RunProgram, "open", {TRICKY}}},
      {"macos reveal",
       reveal_command(DesktopSystem::MacOS, TRICKY, false),
       {Kind::RunProgram, "open", {"-R", TRICKY}}},
      {"linux open",
       open_command(DesktopSystem::Linux, TRICKY),
       {Kind::OpenWithHandler, {}, {TRICKY}}},
      {"linux reveal",
       reveal_command(DesktopSystem::Linux, TRICKY, false),
       {Kind::ShowItems,
        {},
        {"file:///Users/me/My%20Songs/%22Take%202%22%20$(rm%20-rf%20~);%20%60x%60.als"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.actual.kind, c.expected.kind);
    EXPECT_EQ(c.actual.program, c.expected.program);
    EXPECT_EQ(c.actual.arguments, c.expected.arguments);
  }
}

// Normalising works on text alone: ".." above a drive root is dropped ("C:/../Song.als" gives
// "C:\Song.als"), the UNC "\\server\share" prefix stays, leading ".." in a relative path is kept,
// and "a/.." collapses to ".".
TEST(DesktopCommands, WindowsPathsAreNormalisedLexically) {
  const QList<std::pair<QString, QString>> cases = {
      {"C:/Music/Song.als", "C:\\Music\\Song.als"},
      {"C:\\Music\\\\Sub//Song.als", "C:\\Music\\Sub\\Song.als"},
      {"C:/Music/./A/../B/Song.als", "C:\\Music\\B\\Song.als"},
      {"C:/../Song.als", "C:\\Song.als"},
      {"//server/share//Music/../Song.als", "\\\\server\\share\\Song.als"},
      {"../up/./x", "..\\up\\x"},
      {"a/..", "."},
  };
  for (const auto& [path, expected] : cases)
    EXPECT_EQ(windows_lexical_path(path), expected) << path.toStdString();
}

TEST(DesktopCommands, RevealLabelNamesEachSystemsFileManagerInBothLanguages) {
  EXPECT_EQ(reveal_label_for(DesktopSystem::Windows), "Reveal in Explorer");
  EXPECT_EQ(reveal_label_for(DesktopSystem::MacOS), "Reveal in Finder");
  EXPECT_EQ(reveal_label_for(DesktopSystem::Linux), "Show in File Manager");
  EXPECT_EQ(translate(reveal_label_for(DesktopSystem::Linux), "zh"), "在文件管理器中显示");
  EXPECT_EQ(translate(reveal_label_for(DesktopSystem::Windows), "zh"), "在文件资源管理器中显示");
  // reveal_label() must give the label of the system this build runs on.
  EXPECT_EQ(reveal_label(), reveal_label_for(CURRENT_DESKTOP));
}

// Launches are recorded instead of started; the reveal is checked as a file reveal (false), in the
// order the calls were made.
TEST(PlatformTools, OpenAndRevealGoThroughThisSystemsCommands) {
  RecordedLaunches launches;
  open_it(TRICKY);
  reveal_in_finder(TRICKY);
  ASSERT_EQ(launches.commands.size(), 2);
  EXPECT_EQ(launches.commands[0], open_command(CURRENT_DESKTOP, TRICKY));
  EXPECT_EQ(launches.commands[1], reveal_command(CURRENT_DESKTOP, TRICKY, false));
}

TEST(PlatformTools, OpenUrlOpensWebAddressesOnlyAndSaysWhetherABrowserStarted) {
  {
    RecordedLaunches launches;
    EXPECT_TRUE(open_url("https://example.com/download?v=1.2"));
    ASSERT_EQ(launches.commands.size(), 1);
    EXPECT_EQ(launches.commands[0], url_command("https://example.com/download?v=1.2"));
    // None of these is a web address the browser may open, so none adds a command; the count stays
    // at the single launch above.
    for (const char* refused : {"", "not an address", "file:///etc/passwd", "javascript:alert(1)",
                                "https://", "smb://host/x"})
      EXPECT_FALSE(open_url(refused)) << refused;
    EXPECT_EQ(launches.commands.size(), 1);
  }
  // A launcher reporting failure makes open_url return false even for a valid address; the
  // previous launcher is put back afterwards for later tests.
  const DesktopLauncher previous =
      set_desktop_launcher([](const DesktopCommand&) { return false; });
  EXPECT_FALSE(open_url("https://example.com/"));
  set_desktop_launcher(previous);
}

}  // namespace
}  // namespace tracknook::test
