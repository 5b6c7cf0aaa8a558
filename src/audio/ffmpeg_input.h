// What the FFmpeg readers (decode, pcm_stream) share: owning pointers, the one way a file is
// opened, and FFmpeg's errors as exceptions.
#pragma once

#include <QString>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace tracknook {

struct FormatCloser {
  void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
struct CodecFreer {
  void operator()(AVCodecContext* ctx) const { avcodec_free_context(&ctx); }
};
struct PacketFreer {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ResamplerFreer {
  void operator()(SwrContext* swr) const { swr_free(&swr); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFreer>;

std::string av_error_text(int code);

// Throws std::runtime_error with `what` and FFmpeg's text for `code`.
[[noreturn]] void fail(const std::string& what, int code);

struct Input {
  FormatPtr format;
  AVStream* stream = nullptr;
  const AVCodec* codec = nullptr;
};

// Opens the file through FFmpeg's file protocol only: a path is never taken as a URL or as one of
// FFmpeg's special protocols (concat:, subfile:, http:...), and a playlist inside a file cannot
// make FFmpeg open anything but local files. Finds the best audio stream; throws without one.
Input open_input(const QString& file_path);

// An opened decoder for the input's audio stream. Throws std::runtime_error.
CodecPtr open_decoder(const Input& input);

double stream_start_seconds(const AVStream* stream);

}  // namespace tracknook
