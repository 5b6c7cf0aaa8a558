/*
 * Opens a file with FFmpeg, finds its best audio stream and opens a decoder for it. Every negative
 * FFmpeg result becomes a std::runtime_error that carries FFmpeg's own message. open_input must
 * run first, because open_decoder reads the stream and codec that it found. stream_start_seconds
 * turns a stream's start time into seconds.
 */
#include "audio/ffmpeg_input.h"

#include <QFile>
#include <mutex>
#include <stdexcept>

namespace tracknook {

std::string av_error_text(int code) {
  // The buffer starts zero-filled, so the returned string is terminated whatever av_strerror
  // writes.
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

[[noreturn]] void fail(const std::string& what, int code) {
  throw std::runtime_error(what + ": " + av_error_text(code));
}

Input open_input(const QString& file_path) {
  static std::once_flag quiet_logs;
  // The log level is lowered once per process, even when several threads open files at once, and
  // only fatal messages remain after that.
  std::call_once(quiet_logs, [] { av_log_set_level(AV_LOG_FATAL); });

#ifdef _WIN32
  const QByteArray path = file_path.toUtf8();  // FFmpeg converts UTF-8 to wide paths itself
#else
  const QByteArray path = QFile::encodeName(file_path);
#endif
  const QByteArray url = QByteArrayLiteral("file:") + path;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* raw = nullptr;
  const int opened = avformat_open_input(&raw, url.constData(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) fail("cannot open the file", opened);
  Input input;
  // The context goes into its owning pointer before any later step can throw, so a failure below
  // still closes the file.
  input.format.reset(raw);

  if (const int found = avformat_find_stream_info(raw, nullptr); found < 0)
    fail("cannot read the file's streams", found);
  // Besides the stream index, this fills input.codec with a decoder for that stream. Its two
  // specific errors get their own messages below.
  const int index = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &input.codec, 0);
  if (index == AVERROR_STREAM_NOT_FOUND) throw std::runtime_error("the file has no audio stream");
  if (index == AVERROR_DECODER_NOT_FOUND)
    throw std::runtime_error("no decoder for the file's audio stream");
  if (index < 0) fail("cannot find an audio stream", index);
  input.stream = raw->streams[index];
  return input;
}

double stream_start_seconds(const AVStream* stream) {
  // A stream with no start time counts from zero.
  return stream->start_time == AV_NOPTS_VALUE ? 0.0
                                              : stream->start_time * av_q2d(stream->time_base);
}

CodecPtr open_decoder(const Input& input) {
  CodecPtr codec(avcodec_alloc_context3(input.codec));
  if (!codec) throw std::runtime_error("out of memory");
  if (const int copied = avcodec_parameters_to_context(codec.get(), input.stream->codecpar);
      copied < 0)
    fail("cannot set up the decoder", copied);
  // The decoder is told the stream's time base so it reads packet timestamps in the stream's own
  // units.
  codec->pkt_timebase = input.stream->time_base;
  if (const int opened = avcodec_open2(codec.get(), input.codec, nullptr); opened < 0)
    fail("cannot open the decoder", opened);
  return codec;
}

}  // namespace tracknook
