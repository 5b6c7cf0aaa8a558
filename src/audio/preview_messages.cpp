/*
 * Encodes and decodes the messages that carry audio preview requests and replies over pipes, and
 * runs the answering side. Each payload begins with a one-byte tag; integers are little-endian,
 * doubles are sent as their raw bits, and _frame wraps every payload for the pipe. Decoders check
 * tag, length and value ranges and reject anything else. _stream_pcm decodes a file and writes a
 * header, PCM chunks and an end or error reply, while _peaks_reply answers a waveform request with
 * one reply.
 */
#include "audio/preview_messages.h"

#include <QStringDecoder>
#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>

#include "audio/analysis_process.h"
#include "audio/pcm_stream.h"
#include "audio/waveform.h"

namespace tracknook {
namespace {

// Distinct tag bytes: the first byte of a payload selects how it is decoded.
constexpr char STREAM_REQUEST_TAG = 'A';
constexpr char CANCEL_TAG = 'Q';
constexpr char HEADER_TAG = 'H';
constexpr char PCM_TAG = 'D';
constexpr char END_TAG = 'E';
constexpr char ERROR_TAG = 'X';
constexpr char PEAKS_REQUEST_TAG = 'K';
constexpr char PEAKS_REPLY_TAG = 'W';

// Lowest byte first, so 0x01020304 appends 04 03 02 01.
void append_u32(QByteArray& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.append(static_cast<char>((value >> shift) & 0xFF));
}

void append_f64(QByteArray& out, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (int shift = 0; shift < 64; shift += 8)
    out.append(static_cast<char>((bits >> shift) & 0xFF));
}

// Assembles size bytes starting at at as a little-endian unsigned value; callers check the payload
// length beforehand.
std::uint64_t read_le(const QByteArray& bytes, qsizetype at, int size) {
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i)
    value |= std::uint64_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

double read_f64(const QByteArray& bytes, qsizetype at) {
  return std::bit_cast<double>(read_le(bytes, at, 8));
}

bool starts_with(const QByteArray& payload, char tag) {
  return !payload.isEmpty() && payload.front() == tag;
}

// Stateless decoding with an error check rejects invalid UTF-8 instead of accepting text with
// replacement characters.
std::optional<QString> strict_utf8(QByteArrayView bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

bool write_bytes(const PipeEnd& pipe, const QByteArray& bytes) {
  return _write_all(pipe, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

QByteArray _encode_stream_request(const StreamRequest& request) {
  QByteArray payload(1, STREAM_REQUEST_TAG);
  append_f64(payload, request.start_seconds);
  append_u32(payload, static_cast<std::uint32_t>(request.rate));
  return _frame(payload + request.path.toUtf8());
}

std::optional<StreamRequest> _decode_stream_request(const QByteArray& payload) {
  // Layout: tag, 8-byte start and 4-byte rate, so 13 bytes come before the path, which may be
  // empty.
  if (!starts_with(payload, STREAM_REQUEST_TAG) || payload.size() < 13) return std::nullopt;
  StreamRequest request;
  request.start_seconds = read_f64(payload, 1);
  request.rate = static_cast<int>(read_le(payload, 9, 4));
  request.path = QString::fromUtf8(payload.constData() + 13, payload.size() - 13);
  // The rate must lie between 8000 and 384000 Hz and the start must be finite; a negative start
  // passes here, and PcmDecoder clamps it to 0.
  if (!std::isfinite(request.start_seconds) || request.rate < 8000 || request.rate > 384000)
    return std::nullopt;
  return request;
}

QByteArray _encode_cancel() {
  return _frame(QByteArray(1, CANCEL_TAG));
}

bool _is_cancel(const QByteArray& payload) {
  return payload.size() == 1 && payload.front() == CANCEL_TAG;
}

QByteArray _encode_stream_header(double duration_seconds) {
  QByteArray payload(1, HEADER_TAG);
  append_f64(payload, duration_seconds);
  return _frame(payload);
}

QByteArray _encode_pcm_chunk(const std::vector<float>& interleaved) {
  QByteArray payload(1, PCM_TAG);
  payload.reserve(1 + static_cast<qsizetype>(interleaved.size()) * 2);
  for (const float v : interleaved) {
    // Scales to signed 16-bit: 1.0 gives 32767, -1.0 gives -32767 and 0.5 gives 16384, since
    // 16383.5 rounds away from zero.
    const auto bits = static_cast<std::uint16_t>(
        static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)));
    payload.append(static_cast<char>(bits & 0xFF));
    payload.append(static_cast<char>(bits >> 8));
  }
  return _frame(payload);
}

QByteArray _encode_stream_end() {
  return _frame(QByteArray(1, END_TAG));
}

QByteArray _encode_error_reply(const QString& error) {
  return _frame(QByteArray(1, ERROR_TAG) + error.toUtf8());
}

StreamReply _decode_stream_reply(const QByteArray& payload) {
  StreamReply reply;
  // The reply is returned unchanged, without a kind being set, for empty, unknown or malformed
  // payloads.
  if (payload.isEmpty()) return reply;
  const qsizetype body = payload.size() - 1;
  switch (payload.front()) {
    case HEADER_TAG:
      if (body != 8) return reply;
      reply.duration_seconds = read_f64(payload, 1);
      if (!std::isfinite(reply.duration_seconds) || reply.duration_seconds < 0) return reply;
      reply.kind = StreamReply::Kind::header;
      return reply;
    case PCM_TAG:
      // A PCM chunk must hold at least one whole frame and at most PCM_CHUNK_FRAMES frames; the
      // samples stay as raw bytes.
      if (body == 0 || body % PCM_FRAME_BYTES != 0 || body > PCM_CHUNK_FRAMES * PCM_FRAME_BYTES)
        return reply;
      reply.pcm = payload.sliced(1);
      reply.kind = StreamReply::Kind::pcm;
      return reply;
    case END_TAG:
      if (body == 0) reply.kind = StreamReply::Kind::end;
      return reply;
    case ERROR_TAG:
      if (auto text = strict_utf8(QByteArrayView(payload).sliced(1))) {
        reply.error = *std::move(text);
        reply.kind = StreamReply::Kind::error;
      }
      return reply;
    default:
      return reply;
  }
}

QByteArray _encode_peaks_request(const QString& path) {
  return _frame(QByteArray(1, PEAKS_REQUEST_TAG) + path.toUtf8());
}

std::optional<QString> _decode_peaks_request(const QByteArray& payload) {
  if (!starts_with(payload, PEAKS_REQUEST_TAG)) return std::nullopt;
  return QString::fromUtf8(payload.constData() + 1, payload.size() - 1);
}

QByteArray _encode_peaks_reply(const WaveformPeaks& peaks) {
  QByteArray payload(1, PEAKS_REPLY_TAG);
  append_f64(payload, peaks.duration_seconds);
  return _frame(payload + encode_peak_pairs(peaks));
}

std::optional<WaveformPeaks> _decode_peaks_reply(const QByteArray& payload) {
  if (!starts_with(payload, PEAKS_REPLY_TAG) || payload.size() < 9) return std::nullopt;
  // The peak pairs follow the 9 bytes of tag and duration.
  auto peaks = decode_peak_pairs(QByteArrayView(payload).sliced(9));
  if (!peaks) return std::nullopt;
  peaks->duration_seconds = read_f64(payload, 1);
  if (!std::isfinite(peaks->duration_seconds) || peaks->duration_seconds < 0) return std::nullopt;
  return peaks;
}

bool _stream_pcm(const StreamRequest& request, const PipeEnd& command_pipe,
                 const PipeEnd& result_pipe) {
  try {
    PcmDecoder decoder(request.path, request.start_seconds, request.rate, PCM_CHANNELS);
    if (!write_bytes(result_pipe, _encode_stream_header(decoder.duration_seconds()))) return false;
    for (;;) {
      // A waiting request (a seek, another file, a cancel, or the end of the command stream)
      // ends this stream; the loop then reads it.
      if (_wait_readable(command_pipe, std::chrono::milliseconds(0)) != PipeWait::timed_out) break;
      const std::vector<float> samples = decoder.read(PCM_CHUNK_FRAMES);
      if (samples.empty()) break;
      if (!write_bytes(result_pipe, _encode_pcm_chunk(samples))) return false;
    }
    // Both running out of samples and being interrupted end with an end reply; false means a write
    // to the result pipe failed.
    return write_bytes(result_pipe, _encode_stream_end());
  } catch (const std::exception& error) {
    // Opening or decoding failures become an error reply on the result pipe instead of leaving
    // this function.
    return write_bytes(result_pipe, _encode_error_reply(QString::fromUtf8(error.what())));
  }
}

// Any exception from computing the peaks becomes an error reply, so each request gets exactly one
// framed reply.
QByteArray _peaks_reply(const QString& path) {
  try {
    return _encode_peaks_reply(compute_peaks(path));
  } catch (const std::exception& error) {
    return _encode_error_reply(QString::fromUtf8(error.what()));
  }
}

}  // namespace tracknook
