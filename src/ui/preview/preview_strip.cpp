/*
 * Ties the table's selection to listening. set_project() clears the old project's audio and peaks
 * and restarts a single-shot settle timer. When the timer fires, _start_worker() launches a
 * WaveformWorker thread, which reports the chosen audio path and then either peaks or an error.
 * Each report carries its project (and audio) path and is dropped unless it matches the current
 * _project and _audio. PreviewPlayer's state, position and failure signals drive the button, the
 * waveform's played mark and the info label. Messages are stored in English and translated only
 * when shown, which lets apply_language() show them again.
 */
#include "ui/preview/preview_strip.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "ui/preview/play_button.h"
#include "ui/preview/waveform_widget.h"

namespace tracknook {
namespace {

// Quiet period after a selection change before a worker starts; each new selection restarts it.
constexpr int SETTLE_MS = 120;
const char NO_AUDIO[] = "No exported audio found for this project.";
const char CANNOT_PLAY[] = "This audio file cannot be played.";
const char NO_DEVICE[] = "Playback is off: this computer has no audio output device.";

// Formats minutes:seconds with the seconds padded to two digits, so 125.7 gives 2:05. Negative
// input shows 0:00.
QString clock_text(double seconds) {
  const int whole = static_cast<int>(std::max(0.0, std::floor(seconds)));
  return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

PreviewStrip::PreviewStrip(TranslateFn translate, std::function<QString()> db_path,
                           std::function<QString()> program, AudioOutputFactory make_output,
                           bool output_available, QWidget* parent)
    : QWidget(parent),
      _translate(std::move(translate)),
      _db_path(std::move(db_path)),
      _program(program),
      _output_available(output_available) {
  setObjectName(QStringLiteral("previewStrip"));
  player = new PreviewPlayer(std::move(make_output), _program, this);
  play_button = new PlayButton;
  waveform = new WaveformWidget;
  info_label = new QLabel;
  info_label->setObjectName(QStringLiteral("previewInfo"));
  info_label->setMinimumWidth(96);
  info_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(play_button, 0, Qt::AlignVCenter);
  row->addWidget(waveform, 1);
  row->addWidget(info_label, 0);

  _settle_timer = new QTimer(this);
  _settle_timer->setSingleShot(true);
  _settle_timer->setInterval(SETTLE_MS);
  connect(_settle_timer, &QTimer::timeout, this, &PreviewStrip::_start_worker);
  connect(play_button, &QAbstractButton::clicked, this, &PreviewStrip::toggle_playback);
  connect(waveform, &WaveformWidget::seek_requested, this, &PreviewStrip::seek_to);
  connect(player, &PreviewPlayer::state_changed, this, &PreviewStrip::_on_state_changed);
  connect(player, &PreviewPlayer::position_changed, this, &PreviewStrip::_on_position);
  connect(player, &PreviewPlayer::failed, this, &PreviewStrip::_on_failed);
  _update_controls();
}

// Every worker is asked to stop before any is waited on, so they can all wind down at the same
// time.
PreviewStrip::~PreviewStrip() {
  for (const auto& worker : _workers)
    worker->requestInterruption();
  for (const auto& worker : _workers)
    worker->wait();
}

QString PreviewStrip::_tr(const char* text, const QVariantMap& values) const {
  return _translate(QString::fromUtf8(text), values);
}

bool PreviewStrip::workers_running() const {
  return std::any_of(_workers.begin(), _workers.end(),
                     [](const auto& worker) { return worker->isRunning(); });
}

void PreviewStrip::set_project(const QString& project_path) {
  // A refresh of the table clears the selection: the strip keeps the project it shows, and what
  // plays goes on playing.
  if (project_path == _project || project_path.isEmpty()) return;
  _project = project_path;
  // The previous project's playback stops, but the flag makes the new project's audio start once
  // its path is found.
  const bool was_playing = player->state() != PreviewPlayer::State::stopped;
  if (was_playing) player->stop();
  _play_when_found = was_playing;
  // Back to none, meaning "being chosen". A play request now only sets _play_when_found.
  _audio.reset();
  _peaks.reset();
  waveform->set_peaks(std::nullopt);
  waveform->set_played(std::nullopt);
  _show_message({});
  // Rows passed over quickly (arrow keys held) start no work: the worker starts once the
  // selection rests.
  _settle_timer->start();
  // The process that decodes for listening starts while the user looks at the row, so that
  // Space does not wait for it.
  if (_output_available) player->prepare();
  _update_controls();
}

// Older workers are asked to stop but kept in _workers until their threads end. Stale results are
// filtered by the paths they carry.
void PreviewStrip::_start_worker() {
  for (const auto& worker : _workers)
    worker->requestInterruption();
  // db_path and program are called now, so the worker gets the catalogue and executable in use at
  // this moment.
  auto worker = std::make_unique<WaveformWorker>(_project, _db_path(),
                                                 _program ? _program() : QString(), find_audio);
  WaveformWorker* raw = worker.get();
  connect(raw, &WaveformWorker::audio_found, this, &PreviewStrip::_on_audio_found);
  connect(raw, &WaveformWorker::peaks_ready, this, &PreviewStrip::_on_peaks_ready);
  connect(raw, &WaveformWorker::peaks_failed, this, &PreviewStrip::_on_peaks_failed);
  // Runs when the thread ends and finds the worker by pointer. wait() lets the thread return fully
  // before erase() destroys its object.
  connect(raw, &QThread::finished, this, [this, raw] {
    // Released once its thread has ended; the strip's destructor waits for the rest.
    const auto found = std::find_if(_workers.begin(), _workers.end(),
                                    [raw](const auto& held) { return held.get() == raw; });
    if (found != _workers.end()) {
      (*found)->wait();
      _workers.erase(found);
    }
  });
  _workers.push_back(std::move(worker));
  raw->start(QThread::LowPriority);
}

void PreviewStrip::_on_audio_found(const QString& project_path, const QString& audio_path) {
  // Reports for a project that is no longer shown are ignored.
  if (project_path != _project) return;
  _audio = audio_path;
  // An empty path means the project has no audio. Any pending play is dropped, and project_ready
  // is sent right away.
  if (audio_path.isEmpty()) {
    _play_when_found = false;
    _show_message(QString::fromUtf8(NO_AUDIO));
    Q_EMIT project_ready(project_path);
  } else if (std::exchange(_play_when_found, false)) {
    toggle_playback();
  }
  _update_controls();
}

void PreviewStrip::_on_peaks_ready(const QString& project_path, const QString& audio_path,
                                   const WaveformPeaks& peaks) {
  // Peaks must belong to both the shown project and its chosen audio; anything else is stale.
  if (project_path != _project || _audio != audio_path) return;
  _peaks = peaks;
  waveform->set_peaks(peaks);
  // The duration replaces the label only when nothing plays and no message is showing.
  if (player->state() == PreviewPlayer::State::stopped && _message.isEmpty())
    info_label->setText(clock_text(peaks.duration_seconds));
  Q_EMIT project_ready(project_path);
}

void PreviewStrip::_on_peaks_failed(const QString& project_path, const QString& audio_path,
                                    const QString& error) {
  if (project_path != _project || _audio != audio_path) return;
  _show_message(QString::fromUtf8(CANNOT_PLAY),
                QFileInfo(audio_path).fileName() + QStringLiteral(": ") + error);
  Q_EMIT project_ready(project_path);
}

// Checks run in this order: anything playing is stopped; with no device a message is shown; then
// no project, audio still being chosen (play deferred), and no audio found.
void PreviewStrip::toggle_playback() {
  if (player->state() != PreviewPlayer::State::stopped) {
    player->stop();
    return;
  }
  if (!_output_available) {
    _show_message(QString::fromUtf8(NO_DEVICE));
    return;
  }
  if (_project.isEmpty()) return;
  if (!_audio) {
    _play_when_found = true;  // plays as soon as its audio is chosen
    return;
  }
  if (_audio->isEmpty()) {
    _show_message(QString::fromUtf8(NO_AUDIO));
    return;
  }
  _show_message({});
  player->play(*_audio);
}

void PreviewStrip::stop_playback() {
  _play_when_found = false;
  player->stop();
}

double PreviewStrip::_duration() const {
  // The player's duration is known only after its stream reports one. Until then the peaks'
  // duration is used, or 0 if there are none.
  if (player->duration_seconds() > 0) return player->duration_seconds();
  return _peaks ? _peaks->duration_seconds : 0;
}

void PreviewStrip::seek_to(double fraction) {
  if (!_audio || _audio->isEmpty() || !_output_available) return;
  const double duration = _duration();
  if (duration <= 0) return;
  // For example, fraction 0.25 of a 200 s file gives 50 s. Out-of-range fractions are clamped to
  // 0..1 first.
  const double seconds = std::clamp(fraction, 0.0, 1.0) * duration;
  // If this audio is already playing, seek within it. If stopped, or if another project's audio is
  // still playing, start this audio at that time.
  if (player->state() != PreviewPlayer::State::stopped && player->audio_path() == *_audio) {
    player->seek(seconds);
  } else {
    _show_message({});
    player->play(*_audio, seconds);
  }
}

void PreviewStrip::set_output(AudioOutputFactory make_output, bool available) {
  _output_available = available;
  player->set_output_factory(std::move(make_output));
  // Only the no-device message is cleared when a device becomes available; other messages stay.
  if (available && _message == QString::fromUtf8(NO_DEVICE)) _show_message({});
  _update_controls();
}

void PreviewStrip::_on_state_changed() {
  // On stop the played mark is cleared. The label goes back to the duration only when the stopped
  // audio is the shown project's and its peaks are known; otherwise it is emptied.
  if (player->state() == PreviewPlayer::State::stopped) {
    waveform->set_played(std::nullopt);
    if (_message.isEmpty())
      info_label->setText(_peaks && player->audio_path() == _audio ? clock_text(_duration())
                                                                   : QString());
  }
  _update_controls();
}

void PreviewStrip::_on_position(double seconds) {
  // What plays may not be the shown project's audio (a switch waits for the new one's audio).
  const double duration = player->duration_seconds() > 0             ? player->duration_seconds()
                          : _peaks && player->audio_path() == _audio ? _peaks->duration_seconds
                                                                     : 0;
  // Capped at 1, so a position past the stated end keeps the mark at the right edge.
  if (duration > 0) waveform->set_played(std::min(1.0, seconds / duration));
  if (_message.isEmpty())
    info_label->setText(duration > 0
                            ? clock_text(seconds) + QStringLiteral(" / ") + clock_text(duration)
                            : clock_text(seconds));
}

void PreviewStrip::_on_failed(const QString& audio_path, const QString& error) {
  _show_message(QString::fromUtf8(CANNOT_PLAY),
                QFileInfo(audio_path).fileName() + QStringLiteral(": ") + error);
}

void PreviewStrip::_show_message(const QString& message, const QString& detail) {
  // The untranslated text is kept for apply_language(). The detail, a file name and a technical
  // error, only goes into the tooltip.
  _message = message;
  _message_detail = detail;
  info_label->setText(message.isEmpty() ? QString() : _translate(message, {}));
  info_label->setToolTip(detail);
}

void PreviewStrip::_update_controls() {
  const bool playing = player->state() != PreviewPlayer::State::stopped;
  play_button->set_playing(playing);
  // Enabled while playing, or when a project is shown and its audio is not known to be missing. An
  // unset _audio compares unequal to an empty string, so the button stays clickable while the
  // audio is being chosen and the play is deferred.
  play_button->setEnabled(_output_available &&
                          (playing || (!_project.isEmpty() && _audio != QString())));
  play_button->setToolTip(!_output_available ? _tr(NO_DEVICE)
                          : playing          ? _tr("Stop (Space)")
                                             : _tr("Play (Space)"));
}

void PreviewStrip::apply_language() {
  // Shows the stored English message again through the new translation; _update_controls()
  // retranslates the tooltips.
  _show_message(_message, _message_detail);
  _update_controls();
}

}  // namespace tracknook
