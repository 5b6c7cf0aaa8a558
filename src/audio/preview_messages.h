// The analysis process's messages for listening and for waveforms, on the same framed pipes as
// the analysis (analysis_process.h).
//
// Listening: the request is 'A', the start position in seconds (8-byte little-endian IEEE
// double), the output rate (4-byte little-endian), then the UTF-8 path. Its reply is a stream of
// frames: 'H' and the file's stated duration (8 bytes, 0 when unknown); any number of 'D' and
// 16-bit little-endian stereo PCM, whole frames, at most PCM_CHUNK_FRAMES of them; then exactly
// one terminator: 'E' at the end of the audio or as soon as another request is waiting, or 'X'
// and a UTF-8 error text when the file cannot be played. 'Q' asks a stream to end and is
// otherwise ignored. So every 'A' gets exactly one terminator, in order, however it ended.
//
// Waveform: the request is 'K' and the UTF-8 path; the reply 'W', the decoded duration (8 bytes)
// and the peak pairs (waveform_peaks.h), or 'X' and an error text.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "audio/analysis_process_platform.h"
#include "core/waveform_peaks.h"

namespace tracknook {

inline constexpr int PCM_CHANNELS = 2;
inline constexpr int PCM_FRAME_BYTES = PCM_CHANNELS * 2;
// About 90 ms at 44.1 kHz: small enough that the first one comes quickly, large enough that a
// frame header is a small part of it.
inline constexpr int PCM_CHUNK_FRAMES = 4096;

struct StreamRequest {
  QString path;
  double start_seconds = 0;
  int rate = 0;
  bool operator==(const StreamRequest&) const = default;
};

struct StreamReply {
  enum class Kind { header, pcm, end, error, invalid };
  Kind kind = Kind::invalid;
  double duration_seconds = 0;  // header
  QByteArray pcm;               // pcm: whole stereo 16-bit frames
  QString error;                // error
};

QByteArray _encode_stream_request(const StreamRequest& request);
std::optional<StreamRequest> _decode_stream_request(const QByteArray& payload);
QByteArray _encode_cancel();
bool _is_cancel(const QByteArray& payload);
QByteArray _encode_stream_header(double duration_seconds);
// Interleaved stereo samples in [-1, 1] as one PCM frame.
QByteArray _encode_pcm_chunk(const std::vector<float>& interleaved);
QByteArray _encode_stream_end();
QByteArray _encode_error_reply(const QString& error);
// Any reply of a stream; `invalid` for anything else, a PCM chunk of no or partial frames or one
// longer than PCM_CHUNK_FRAMES included.
StreamReply _decode_stream_reply(const QByteArray& payload);

QByteArray _encode_peaks_request(const QString& path);
std::optional<QString> _decode_peaks_request(const QByteArray& payload);
QByteArray _encode_peaks_reply(const WaveformPeaks& peaks);
// The peaks of a 'W' reply; none for anything else (an error reply's text: _decode_stream_reply).
std::optional<WaveformPeaks> _decode_peaks_reply(const QByteArray& payload);

// The child's side of one listening request: decodes and writes the stream, ending it early when
// another request waits on command_pipe. False when the result pipe broke (the loop then ends).
bool _stream_pcm(const StreamRequest& request, const PipeEnd& command_pipe,
                 const PipeEnd& result_pipe);
// The child's reply to a waveform request.
QByteArray _peaks_reply(const QString& path);

}  // namespace tracknook
