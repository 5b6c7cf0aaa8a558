#include "audio/decode.h"

#include "audio/ffmpeg_input.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace tracknook {
namespace {

// Decoding starts this far before the offset so that lossy decoders have settled (overlapping
// transforms, bit reservoirs) by the first sample that is kept.
constexpr double SEEK_PREROLL_SECONDS = 0.5;

// Whether every value is finite: |v| <= the largest finite value fails for infinities and NaN
// alike. This runs over every decoded sample, so it keeps one flag per place in a fixed-size
// block, without an early exit, which the compiler checks several values at a time.
template <typename T>
bool all_finite(const T* values, std::size_t count) {
  constexpr std::size_t BLOCK = 16;
  constexpr T LARGEST = std::numeric_limits<T>::max();
  std::array<int, BLOCK> outside{};
  std::size_t i = 0;
  for (; i + BLOCK <= count; i += BLOCK)
    for (std::size_t j = 0; j < BLOCK; ++j)
      outside[j] |= !(std::abs(values[i + j]) <= LARGEST);
  for (std::size_t j = 0; i + j < count; ++j)
    outside[j] |= !(std::abs(values[i + j]) <= LARGEST);
  return std::all_of(outside.begin(), outside.end(), [](int flag) { return flag == 0; });
}

// Averages every input channel into one and resamples to the target rate, with the soxr engine
// when libswresample has it.
ResamplerPtr make_resampler(const AVChannelLayout& in_layout, AVSampleFormat in_format, int in_rate,
                            int out_rate) {
  AVChannelLayout layout{};
  if (in_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
      av_channel_layout_check(const_cast<AVChannelLayout*>(&in_layout)) == 0)
    av_channel_layout_default(&layout, in_layout.nb_channels);
  else if (const int copied = av_channel_layout_copy(&layout, &in_layout); copied < 0)
    fail("cannot read the channel layout", copied);
  const int channels = layout.nb_channels;
  if (channels < 1) throw std::runtime_error("the audio stream has no channels");
  const std::vector<double> matrix(channels, 1.0 / channels);
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;

  int result = 0;
  for (const bool soxr : {true, false}) {
    SwrContext* raw = nullptr;
    result = swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, out_rate, &layout, in_format,
                                 in_rate, 0, nullptr);
    ResamplerPtr swr(raw);
    if (result < 0) break;
    if (soxr && av_opt_set_int(raw, "resampler", SWR_ENGINE_SOXR, 0) < 0) continue;
    if (!soxr) av_opt_set_int(raw, "filter_size", 64, 0);
    result = swr_set_matrix(raw, matrix.data(), channels);
    if (result < 0) break;
    result = swr_init(raw);
    if (result >= 0) {
      av_channel_layout_uninit(&layout);
      return swr;
    }
  }
  av_channel_layout_uninit(&layout);
  fail("cannot set up resampling", result);
}

// Collects the resampled output of the kept input samples [first, end) (in input samples from the
// start of the stream), rebuilding the resampler if the stream's format changes midway.
class MonoCollector {
 public:
  MonoCollector(int out_rate, std::size_t max_samples) : out_rate_(out_rate), max_(max_samples) {
    out_.reserve(max_samples);
  }

  void add(const AVFrame& frame, int skip, int count) {
    if (!swr_ || frame.sample_rate != in_rate_ || frame.format != in_format_ ||
        av_channel_layout_compare(&frame.ch_layout, &in_layout_) != 0) {
      flush();
      in_rate_ = frame.sample_rate;
      in_format_ = frame.format;
      av_channel_layout_uninit(&in_layout_);
      av_channel_layout_copy(&in_layout_, &frame.ch_layout);
      swr_ = make_resampler(frame.ch_layout, static_cast<AVSampleFormat>(frame.format),
                            frame.sample_rate, out_rate_);
    }
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const int channels = frame.ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(format);
    const int step = av_get_bytes_per_sample(format) * (planar ? 1 : channels);
    planes_.assign(planar ? channels : 1, nullptr);
    for (std::size_t i = 0; i < planes_.size(); ++i)
      planes_[i] = frame.extended_data[i] + static_cast<std::ptrdiff_t>(skip) * step;
    const std::size_t values = static_cast<std::size_t>(count) * (planar ? 1 : channels);
    switch (av_get_packed_sample_fmt(format)) {
      case AV_SAMPLE_FMT_FLT:
        keep_finite<float>(values);
        break;
      case AV_SAMPLE_FMT_DBL:
        keep_finite<double>(values);
        break;
      default:
        break;
    }
    convert(planes_.data(), count);
  }

  std::vector<float> finish() {
    flush();
    if (out_.size() > max_) out_.resize(max_);
    return std::move(out_);
  }

  ~MonoCollector() { av_channel_layout_uninit(&in_layout_); }

 private:
  void flush() {
    if (swr_) convert(nullptr, 0);
  }

  // Floating-point samples can hold NaN or infinity (a damaged file). The resampler would spread
  // them over its filter and every later step needs finite numbers, so planes holding any are
  // copied with those samples silenced.
  template <typename T>
  void keep_finite(std::size_t values) {
    for (std::size_t p = 0; p < planes_.size(); ++p) {
      const T* in = reinterpret_cast<const T*>(planes_[p]);
      if (all_finite(in, values)) continue;
      if (finite_copies_.size() < planes_.size()) finite_copies_.resize(planes_.size());
      std::vector<unsigned char>& copy = finite_copies_[p];
      copy.resize(values * sizeof(T));
      T* out = reinterpret_cast<T*>(copy.data());
      std::transform(in, in + values, out, [](T v) { return std::isfinite(v) ? v : T(0); });
      planes_[p] = copy.data();
    }
  }

  void convert(const uint8_t** in, int count) {
    for (;;) {
      const int capacity = swr_get_out_samples(swr_.get(), count) + 16;
      const std::size_t at = out_.size();
      out_.resize(at + capacity);
      auto* out = reinterpret_cast<uint8_t*>(out_.data() + at);
      const int made = swr_convert(swr_.get(), &out, capacity, in, count);
      if (made < 0) fail("resampling failed", made);
      out_.resize(at + made);
      // Draining (in == nullptr) may take more than one call; feeding never does.
      if (in || made == 0) return;
    }
  }

  int out_rate_;
  std::size_t max_;
  std::vector<float> out_;
  ResamplerPtr swr_;
  int in_rate_ = 0;
  int in_format_ = -1;
  AVChannelLayout in_layout_{};
  std::vector<const uint8_t*> planes_;
  std::vector<std::vector<unsigned char>> finite_copies_;  // one per plane, when needed
};

}  // namespace

double audio_duration(const QString& file_path) {
  const Input input = open_input(file_path);
  if (input.format->duration != AV_NOPTS_VALUE && input.format->duration >= 0)
    return input.format->duration / static_cast<double>(AV_TIME_BASE);
  if (input.stream->duration != AV_NOPTS_VALUE && input.stream->duration >= 0)
    return input.stream->duration * av_q2d(input.stream->time_base);
  throw std::runtime_error("the file's duration is unknown");
}

std::vector<float> decode_audio(const QString& file_path, double offset_seconds,
                                double length_seconds, int rate) {
  if (!(offset_seconds >= 0.0) || !(length_seconds > 0.0) || rate <= 0)
    throw std::invalid_argument("invalid decoding window");
  const Input input = open_input(file_path);
  AVStream* stream = input.stream;

  CodecPtr codec = open_decoder(input);

  const double time_base = av_q2d(stream->time_base);
  const bool timed = time_base > 0.0 && std::isfinite(time_base);
  const double start_seconds = timed ? stream_start_seconds(stream) : 0.0;
  // A failed seek only costs time: samples before the offset are dropped below anyway.
  bool seeked = false;
  if (timed && offset_seconds > SEEK_PREROLL_SECONDS) {
    const double seek_to = start_seconds + offset_seconds - SEEK_PREROLL_SECONDS;
    const auto target = static_cast<int64_t>(std::floor(seek_to / time_base));
    seeked = av_seek_frame(input.format.get(), stream->index, target, AVSEEK_FLAG_BACKWARD) >= 0;
    if (seeked) avcodec_flush_buffers(codec.get());
  }

  const auto max_out = static_cast<std::size_t>(std::llround(length_seconds * rate));
  MonoCollector collector(rate, max_out);
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  if (!packet || !frame) throw std::runtime_error("out of memory");

  // Position of the next frame in input samples from the stream's start: taken from the first
  // timestamped frame, then counted, so that small timestamp jitter cannot drop or repeat samples.
  int64_t position = 0;
  bool positioned = false;
  bool lost = false;  // a frame after a seek came without a timestamp
  bool done = false;
  bool decoded_any = false;
  int first_error = 0;

  auto take_frames = [&]() {
    for (;;) {
      const int received = avcodec_receive_frame(codec.get(), frame.get());
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
      if (received < 0) {
        if (!first_error) first_error = received;
        return;
      }
      const int in_rate = frame->sample_rate;
      if (in_rate <= 0 || frame->ch_layout.nb_channels <= 0) {
        av_frame_unref(frame.get());
        continue;
      }
      if (!positioned) {
        const int64_t stamp = timed ? frame->best_effort_timestamp : AV_NOPTS_VALUE;
        if (stamp == AV_NOPTS_VALUE && seeked) {
          lost = done = true;
          av_frame_unref(frame.get());
          return;
        }
        position = stamp == AV_NOPTS_VALUE
                       ? 0
                       : std::llround((stamp * time_base - start_seconds) * in_rate);
        positioned = true;
      }
      const int64_t first = std::llround(offset_seconds * in_rate);
      const int64_t end = first + std::llround(length_seconds * in_rate);
      const int64_t skip = std::max<int64_t>(0, first - position);
      const int64_t stop = std::min<int64_t>(frame->nb_samples, end - position);
      if (stop > skip) {
        collector.add(*frame, static_cast<int>(skip), static_cast<int>(stop - skip));
        decoded_any = true;
      }
      position += frame->nb_samples;
      if (position >= end) done = true;
      av_frame_unref(frame.get());
      if (done) return;
    }
  };

  auto read_packets = [&]() {
    while (!done) {
      const int read = av_read_frame(input.format.get(), packet.get());
      if (read == AVERROR_EOF) break;
      if (read < 0) {
        if (!first_error) first_error = read;
        break;  // a truncated or damaged file ends here; what was decoded still counts
      }
      if (packet->stream_index == stream->index) {
        const int sent = avcodec_send_packet(codec.get(), packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN) && !first_error) first_error = sent;
        take_frames();
      }
      av_packet_unref(packet.get());
    }
    if (!done) {
      avcodec_send_packet(codec.get(), nullptr);
      take_frames();
    }
  };
  read_packets();
  if (lost) {
    // Without timestamps the position after a seek is unknown: decode from the start instead.
    const int rewound = av_seek_frame(input.format.get(), stream->index,
                                      stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time,
                                      AVSEEK_FLAG_BACKWARD);
    if (rewound < 0) fail("cannot return to the start of the file", rewound);
    avcodec_flush_buffers(codec.get());
    seeked = positioned = lost = done = false;
    read_packets();
  }
  if (!decoded_any) {
    if (first_error) fail("cannot decode the audio", first_error);
    throw std::runtime_error("the file holds no audio at the requested position");
  }
  return collector.finish();
}

}  // namespace tracknook
