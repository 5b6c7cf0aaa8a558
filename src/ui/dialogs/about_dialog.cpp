/*
 * Builds the About window: the untranslated product name, a plain-text paragraph naming the tested
 * and beta project formats, two link buttons and a Close button. Every other visible string goes
 * through the injected translate_text, with {tested} and {beta} filled from the registry's display
 * names joined by ", ". Both link slots share _open, which calls the replaceable open_url member
 * at click time and shows a translated warning box only when that call returns false.
 */
#include "ui/dialogs/about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/config.h"
#include "core/daw_registry.h"
#include "ui/dialogs/message_box.h"
#include "ui/platform/platform_tools.h"

namespace tracknook {

namespace {

const char* const ABOUT_DIALOG_STYLE =
    "QDialog { background-color: #1e1e1e; color: white; }\n"
    "QLabel { color: #d1d1d6; }\n"
    "QPushButton { background-color: #3a3a3c; color: white; border: 1px solid #48484a; "
    "border-radius: 6px; padding: 7px 14px; }";

}  // namespace

AboutDialog::AboutDialog(TranslateFn translate, QWidget* parent)
    : QDialog(parent),
      open_url([](const QUrl& url) { return tracknook::open_url(url.toString()); }),
      translate_text(std::move(translate)) {
  // Converts each UTF-8 literal and hands it to translate_text with optional placeholder values;
  // translate_text is initialised before the constructor body runs, so the lambda can use it here.
  const auto tr = [this](const char* text, const QVariantMap& values = {}) {
    return translate_text(QString::fromUtf8(text), values);
  };
  setWindowTitle(tr("About TrackNook"));
  setMinimumWidth(470);
  setStyleSheet(QString::fromLatin1(ABOUT_DIALOG_STYLE));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(22, 18, 22, 18);
  layout->setSpacing(12);

  // The product name is the only text not sent through translation.
  title_label = new QLabel(QStringLiteral("TrackNook"));
  title_label->setObjectName(QStringLiteral("mainTitleBold"));
  layout->addWidget(title_label);

  formats_label = new QLabel(
      tr("Tested: {tested}\nBeta: {beta}\n\nBeta formats support core project management. Audio "
         "analysis only uses clearly matched exports.",
         {{QStringLiteral("tested"), tested_display_names().join(QStringLiteral(", "))},
          {QStringLiteral("beta"), beta_display_names().join(QStringLiteral(", "))}}));
  // Plain text, so the joined format names and the translated sentence are never read as rich
  // text.
  formats_label->setTextFormat(Qt::PlainText);
  formats_label->setWordWrap(true);
  layout->addWidget(formats_label);

  auto* links = new QHBoxLayout;
  quillory_button = new QPushButton(tr("Discover Quillory"));
  tonelark_button = new QPushButton(tr("Discover Tonelark"));
  links->addWidget(quillory_button);
  links->addWidget(tonelark_button);
  links->addStretch();
  layout->addLayout(links);

  close_button = new QPushButton(tr("Close"));
  layout->addWidget(close_button, 0, Qt::AlignRight);

  connect(quillory_button, &QPushButton::clicked, this, &AboutDialog::open_quillory);
  connect(tonelark_button, &QPushButton::clicked, this, &AboutDialog::open_tonelark);
  connect(close_button, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutDialog::open_quillory() {
  _open(QUILLORY_URL, "Could not open the Quillory page.");
}

void AboutDialog::open_tonelark() {
  _open(TONELARK_URL, "Could not open the Tonelark page.");
}

void AboutDialog::_open(const QString& url, const char* failure_text) {
  // On success nothing else happens; the failure text is translated only when it is needed.
  if (open_url(QUrl(url))) return;
  show_message_box(this, QMessageBox::Warning, translate_text(QStringLiteral("Error"), {}),
                   translate_text(QString::fromUtf8(failure_text), {}));
}

}  // namespace tracknook
