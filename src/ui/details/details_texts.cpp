/*
 * Builds the details panel's display strings from a project's catalogue details. Each English
 * phrase goes through the given translate function, and placeholders in braces are filled from a
 * map. tempo_text and length_text format numbers and add where each one came from. The note
 * functions first report the read status, then why a list is empty or cut short.
 */
#include "ui/details/details_texts.h"

#include <QStringList>
#include <cmath>

namespace tracknook {
namespace {

// At most two decimals, none when whole: "128", "127.5".
QString number_text(double value) {
  // 127.456 rounds to 127.46. The 'g' format with 12 significant digits drops trailing zeros, so
  // 128.0 gives "128".
  return QString::number(std::round(value * 100.0) / 100.0, 'g', 12);
}

// Why a project's lists are empty, when that is not because it has nothing.
QString read_status_note(const ProjectDetails& details, const TranslateFn& tr) {
  // The checks run in order: not read, then unsupported, then failed. An empty result means the
  // contents were read.
  if (!details.contents) return tr(QStringLiteral("Not read yet"), {});
  if (details.contents->status == CONTENTS_UNSUPPORTED)
    return tr(QStringLiteral("not readable for this DAW"), {});
  if (details.contents->status == CONTENTS_FAILED)
    return tr(QStringLiteral("could not be read"), {});
  return {};
}

}  // namespace

QString tempo_text(const ProjectDetails& details, const TranslateFn& tr) {
  const TempoSource source = details.tempo_source();
  QString text;
  // With a known source, the stored bpm text is shown as it is, followed by its source.
  if (source != TempoSource::none) {
    text = tr(QStringLiteral("{bpm} BPM"), {{QStringLiteral("bpm"), details.bpm}});
    const char* from = source == TempoSource::audio          ? "from the audio"
                       : source == TempoSource::project_file ? "from the project file"
                                                             : "typed by you";
    text += QStringLiteral(" (") + tr(QString::fromLatin1(from), {}) + u')';
  } else if (details.contents && details.contents->tempo) {
    text = tr(QStringLiteral("{bpm} BPM"),
              {{QStringLiteral("bpm"), number_text(*details.contents->tempo)}}) +
           QStringLiteral(" (") + tr(QStringLiteral("from the project file"), {}) + u')';
  } else if (details.bpm == u"Err") {
    return tr(QStringLiteral("The last analysis of this project failed."), {});
  } else {
    return QStringLiteral("-");
  }
  // The suffix follows either form of the tempo, as in "124 BPM (from the project file) ·
  // automated".
  if (details.contents && details.contents->tempo_automated)
    text += QStringLiteral(" · ") + tr(QStringLiteral("automated"), {});
  return text;
}

QString length_text(const std::optional<ContentsRow>& contents, const TranslateFn& tr) {
  if (!contents || (!contents->length_seconds && !contents->length_beats))
    return QStringLiteral("-");
  QStringList parts;
  if (contents->length_seconds) {
    // 205.4 s rounds to 205 and shows as "3:25", and 59.6 s rounds to 60 and shows as "1:00".
    const auto seconds = static_cast<long long>(std::llround(*contents->length_seconds));
    // Seconds are padded to two digits while minutes are not capped, so 3725 s gives "62:05".
    parts << QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
  }
  if (contents->length_beats)
    parts << tr(QStringLiteral("{beats} beats"),
                {{QStringLiteral("beats"), number_text(*contents->length_beats)}});
  return parts.join(QStringLiteral(" · "));
}

QString plugin_state_text(PluginState state, const TranslateFn& tr) {
  switch (state) {
    case PluginState::installed:
      return tr(QStringLiteral("Installed"), {});
    case PluginState::missing:
      return tr(QStringLiteral("Missing"), {});
    case PluginState::unknown:
      // Unknown breaks out of the switch, and so does any value that is not listed; both end at
      // "Unknown" below.
      break;
  }
  return tr(QStringLiteral("Unknown"), {});
}

QString sample_state_text(SampleState state, const TranslateFn& tr) {
  switch (state) {
    case SampleState::found:
      return tr(QStringLiteral("Found"), {});
    case SampleState::missing:
      return tr(QStringLiteral("Missing"), {});
    case SampleState::unknown:
      // As with plugins, unknown and unlisted states end at "Unknown".
      break;
  }
  return tr(QStringLiteral("Unknown"), {});
}

QString plugins_note(const ProjectDetails& details, const TranslateFn& tr) {
  if (QString note = read_status_note(details, tr); !note.isEmpty()) return note;
  // Reached only when read_status_note returned empty, which requires contents to be present.
  // Readability is checked before emptiness, so a DAW whose plugins cannot be read never shows "No
  // plugins.".
  if (!details.contents->plugins_readable)
    return tr(QStringLiteral("Plugins are not readable for this DAW."), {});
  if (details.contents->plugins.empty()) return tr(QStringLiteral("No plugins."), {});
  // A non-empty list that was cut short gets a note; a complete list gets none.
  if (details.contents->truncated) return tr(QStringLiteral("The list is cut short."), {});
  return {};
}

QString samples_note(const ProjectDetails& details, const TranslateFn& tr) {
  // Samples have no readability flag, so an empty list after a successful read means the project
  // has no samples.
  if (QString note = read_status_note(details, tr); !note.isEmpty()) return note;
  if (details.contents->samples.empty()) return tr(QStringLiteral("No samples."), {});
  if (details.contents->truncated) return tr(QStringLiteral("The list is cut short."), {});
  return {};
}

}  // namespace tracknook
