// Contract: an IsolatedAudioAnalyzer is created and used by one thread (the batch worker's); it
// starts at most one analysis process on demand and stop() (also run on destruction) ends it.
#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "audio/analysis_process_platform.h"
#include "audio/analysis_process_start.h"
#include "audio/audio_engine.h"
#include "core/waveform_peaks.h"

namespace tracknook {

// The analysis process's request loop: answers every audio path read from command_pipe with
// analyze(path) and every project path with read_project(path) on result_pipe, and returns at
// the stop marker or at the end of the command stream. Both pipe ends are closed however it
// returns.
void _analysis_process_main(PipeEnd command_pipe, PipeEnd result_pipe,
                            AnalyzeFunction analyze = analyze_audio,
                            ProjectReadFunction read_project = read_stated_values_reporting,
                            ContentsReadFunction read_contents = read_project_contents_reporting);

struct PeaksOutcome {
  std::optional<WaveformPeaks> peaks;
  QString error;  // when there are no peaks
};

// The parent's owner of one analysis process and its two pipes.
class IsolatedAudioAnalyzer {
 public:
  // program: the executable started as the analysis process; empty means this program itself.
  // deadline: how long one file may go unanswered before its process is ended.
  explicit IsolatedAudioAnalyzer(QString program = {},
                                 std::chrono::milliseconds deadline = ANALYSIS_DEADLINE);
  ~IsolatedAudioAnalyzer();
  IsolatedAudioAnalyzer(const IsolatedAudioAnalyzer&) = delete;
  IsolatedAudioAnalyzer& operator=(const IsolatedAudioAnalyzer&) = delete;

  // (BPM, key) of the file; ("Err", "Err") when the analysis failed, the process died or it did
  // not answer within the deadline (the process is then ended); none when `interrupted` answered
  // true while waiting (the process is then stopped). Throws when the process cannot be started.
  std::optional<AnalysisResult> analyze(const QString& audio_path,
                                        const std::function<bool()>& interrupted);
  // The tempo and key the project file states, read in the analysis process like audio; nothing
  // stated when the file is bad or the process died reading it; none when `interrupted`
  // answered true while waiting. Throws when the process cannot be started.
  std::optional<StatedValues> read_project_file(const QString& project_path,
                                                const std::function<bool()>& interrupted);
  // What the project file holds, read in the analysis process: the status `failed` when the file
  // could not be read or the process died or timed out reading it (that project only; the next
  // request starts a new process); none when `interrupted` answered true while waiting. Throws
  // when the process cannot be started.
  std::optional<ProjectContents> read_contents(const QString& project_path,
                                               const std::function<bool()>& interrupted);
  // read_contents in two halves, so that the caller can work while the process reads: the request
  // goes out at once, and take_contents waits for its reply as read_contents does. One request may
  // be outstanding at a time. send_contents_request throws when the process cannot be started.
  void send_contents_request(const QString& project_path);
  std::optional<ProjectContents> take_contents(const QString& project_path,
                                               const std::function<bool()>& interrupted);
  // The waveform of an audio file, computed in the analysis process: the peaks, or the error
  // text when the file cannot be decoded or the process died or timed out on it; none when
  // `interrupted` answered true while waiting. Throws when the process cannot be started.
  std::optional<PeaksOutcome> compute_peaks(const QString& audio_path,
                                            const std::function<bool()>& interrupted);
  // Ends the process, if any, and releases everything; harmless at any time, any number of times.
  void stop();

  // Id of the current child process, for diagnostics and tests.
  std::optional<std::int64_t> process_id() const;

  static constexpr std::chrono::milliseconds READ_WAIT{100};
  static constexpr std::chrono::milliseconds POLL_PAUSE{10};
  static constexpr std::chrono::milliseconds STOP_WAIT{1000};

 private:
  // Prints one line saying how the process ended, when its reply stream broke off because it
  // died while handling `path`; returns the same in a few words.
  QString _report_unexpected_end(const QString& path);
  // Remembers why the reply could not be had and stops the process; an empty payload.
  QByteArray _fail(const QString& reason);
  void _start();
  // Sends one request and waits for its reply payload: none when interrupted, an empty payload
  // when the reply could not be had.
  std::optional<QByteArray> _exchange(const QByteArray& request, const QString& path,
                                      const std::function<bool()>& interrupted);
  // Starts the process when there is none and writes the request; false (the process stopped)
  // when the request could not be written.
  bool _send(const QByteArray& request);
  // Waits for the reply to the request sent last, as _exchange does.
  std::optional<QByteArray> _await(const QString& path, const std::function<bool()>& interrupted);

  std::optional<ChildProcess> _process;
  bool _request_lost = false;  // the last contents request could not be written
  QString _failure;            // why the last reply could not be had
  PipeEnd _command_pipe;
  PipeEnd _result_pipe;
  const QString _process_target;
  const std::chrono::milliseconds _deadline;
};

// Message framing on the pipes: a 4-byte little-endian payload length, then the payload.
// Request payloads: 'P' followed by the UTF-8 audio path, 'F' followed by the UTF-8 project path,
// or the stop marker 'S' alone (no path payload can equal it). Reply payloads: 'R', then three
// texts (BPM, key, and why a value failed), each a 4-byte length and UTF-8 bytes; for a project,
// 'V' and two such texts, the stated BPM and key, each empty when not stated. A contents request is
// 'C' and the UTF-8 project path; its reply 'N' and the contents' byte form (project_contents.h),
// its lists cut to fit a frame.
inline constexpr std::uint32_t MAX_FRAME_SIZE = 1u << 20;

// One frame on the pipe: the 4-byte length and the payload.
QByteArray _frame(const QByteArray& payload);
QByteArray _encode_request(const QString& path);
QByteArray _encode_stop();
QByteArray _encode_reply(const AnalysisResult& result);
QByteArray _encode_project_request(const QString& project_path);
QByteArray _encode_stated_reply(const StatedValues& values);
QByteArray _encode_contents_request(const QString& project_path);
QByteArray _encode_contents_reply(const ProjectContents& contents);
std::optional<QString> _decode_contents_request(const QByteArray& payload);
// The contents of a contents reply; none when the payload is not exactly such a reply.
std::optional<ProjectContents> _decode_contents_reply(const QByteArray& payload);
// The path of a request payload; none for the stop marker or anything that is not a request.
std::optional<QString> _decode_request(const QByteArray& payload);
// The path of a project request payload; none for anything else.
std::optional<QString> _decode_project_request(const QByteArray& payload);
// The values of a project reply; none when the payload is not exactly such a reply.
std::optional<StatedValues> _decode_stated_reply(const QByteArray& payload);
// The pair of a reply payload; none when the payload is not exactly a pair of two UTF-8 texts.
std::optional<AnalysisResult> _decode_reply(const QByteArray& payload);

enum class FrameStatus { incomplete, complete, oversized };
// Cuts the first whole frame off `buffer` into `payload` once all of it has arrived.
FrameStatus _take_frame(QByteArray& buffer, QByteArray& payload);

}  // namespace tracknook
