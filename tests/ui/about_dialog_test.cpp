// The About dialog: its texts in Chinese, the formats from the registry, and its two links.
#include "ui/dialogs/about_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "core/config.h"
#include "core/i18n.h"
#include "modal_helper.h"

namespace tracknook::test {
namespace {

// Fixes the language to "zh" and passes the placeholder values through to translate.
TranslateFn chinese() {
  return
      [](const QString& text, const QVariantMap& values) { return translate(text, "zh", values); };
}

// The names TrackNook, Quillory and Tonelark and the format names stay untranslated inside the
// Chinese text.
TEST(AboutDialogTest, SpeaksChineseAroundUntranslatedNames) {
  AboutDialog dialog(chinese());
  EXPECT_EQ(dialog.windowTitle(), "关于 TrackNook");
  EXPECT_EQ(dialog.title_label->text(), "TrackNook");
  EXPECT_EQ(dialog.title_label->objectName(), "mainTitleBold");
  EXPECT_EQ(dialog.formats_label->text(),
            "已测试：Logic, Ableton, Bitwig, Pro Tools\nBeta：Cubase, FL Studio, Reaper\n\n"
            "Beta 格式支持核心工程管理。音频分析只使用明确匹配的导出文件。");
  EXPECT_EQ(dialog.quillory_button->text(), "了解 Quillory");
  EXPECT_EQ(dialog.tonelark_button->text(), "了解 Tonelark");
  EXPECT_EQ(dialog.close_button->text(), "关闭");
  EXPECT_GE(dialog.minimumWidth(), 470);
}

TEST(AboutDialogTest, LinksOpenTheirHttpsPagesAndSayWhenTheyCannot) {
  AboutDialog dialog(chinese());
  QList<QUrl> opened;
  bool browser_works = true;
  // Replacing open_url means no browser opens; the lambda records each URL and returns
  // browser_works as whether opening succeeded.
  dialog.open_url = [&](const QUrl& url) {
    opened << url;
    return browser_works;
  };
  dialog.quillory_button->click();
  dialog.tonelark_button->click();
  EXPECT_EQ(opened, QList<QUrl>({QUrl(QUILLORY_URL), QUrl(TONELARK_URL)}));
  for (const QUrl& url : opened)
    EXPECT_EQ(url.scheme(), "https");

  // With opening now failing, each button must raise one warning with the title 错误 and its own
  // message.
  browser_works = false;
  const struct {
    QPushButton* button;
    QString text;
  } cases[] = {{dialog.quillory_button, "无法打开 Quillory 页面。"},
               {dialog.tonelark_button, "无法打开 Tonelark 页面。"}};
  for (const auto& c : cases) {
    SeenMessage seen;
    // This is set up before each click so that the message the click raises is recorded into seen.
    auto answer = answer_next_message(seen);
    c.button->click();
    ASSERT_TRUE(answer->acted());
    EXPECT_EQ(seen.title, "错误");
    EXPECT_EQ(seen.text, c.text);
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
  }
  // A failed link must not have closed the dialog as accepted.
  EXPECT_FALSE(dialog.isHidden() && dialog.result() == QDialog::Accepted);
}

}  // namespace
}  // namespace tracknook::test
