/*
 * Decodes an audio file into interleaved float samples at a fixed rate and channel count, from a
 * chosen start time. The constructor opens the input and decoder and may seek to shortly before
 * the start. read calls State::step until enough samples are pending. step feeds one packet per
 * call and, at the end of the input, flushes the decoder and the resampler. take_frames drops
 * samples before the start by counting stream position, and add converts the rest through a
 * resampler that is rebuilt whenever rate, format or layout changes. Converted samples wait in
 * pending until read hands them out.
 */
#include "audio/pcm_stream.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "audio/ffmpeg_input.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace tracknook {
namespace {

// Decoding starts this far before the start so that lossy decoders have settled by then.
constexpr double SEEK_PREROLL_SECONDS = 0.3;

}  // namespace

struct PcmDecoder::State {
  Input input;
  CodecPtr codec;
  PacketPtr packet{av_packet_alloc()};
  FramePtr frame{av_frame_alloc()};
  ResamplerPtr swr;
  int rate = 0;
  int channels = 0;
  double start_seconds = 0;
  double time_base = 0;
  double stream_start = 0;
  // True only for a positive, finite time base; otherwise timestamps are ignored and position
  // starts at 0.
  bool timed = false;
  // Set by the first usable frame, whose timestamp fixes position; each later frame only adds its
  // sample count, so gaps in timestamps are not followed.
  bool positioned = false;
  std::int64_t position = 0;  // input samples from the stream's start, of the next frame
  int in_rate = 0;
  int in_format = -1;
  AVChannelLayout in_layout{};
  bool input_done = false;  // no packets left
  bool drained = false;     // decoder and resampler flushed
  bool decoded_any = false;
  // The first read, send or receive error, kept so that read can report it when no audio was
  // decoded at all.
  int first_error = 0;
  std::vector<float> pending;  // converted samples not yet handed out
  std::size_t pending_at = 0;

  ~State() { av_channel_layout_uninit(&in_layout); }

  void make_resampler(const AVFrame& f) {
    AVChannelLayout layout{};
    // An unspecified or invalid input layout is replaced by the default layout for its channel
    // count.
    if (f.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&f.ch_layout) == 0)
      av_channel_layout_default(&layout, f.ch_layout.nb_channels);
    else
      av_channel_layout_copy(&layout, &f.ch_layout);
    AVChannelLayout out{};
    av_channel_layout_default(&out, channels);
    SwrContext* raw = nullptr;
    int result =
        swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_FLT, rate, &layout,
                            static_cast<AVSampleFormat>(f.format), f.sample_rate, 0, nullptr);
    ResamplerPtr made(raw);
    // A mono file plays at full level on both sides rather than 3 dB down.
    const double both[] = {1.0, 1.0};
    // For mono input and stereo output, a matrix of 1.0 per output channel copies the single input
    // into both channels unattenuated.
    if (result >= 0 && layout.nb_channels == 1 && channels == 2)
      result = swr_set_matrix(raw, both, 1);
    av_channel_layout_uninit(&layout);
    av_channel_layout_uninit(&out);
    if (result >= 0) result = swr_init(raw);
    if (result < 0) fail("cannot set up resampling", result);
    swr = std::move(made);
  }

  void convert(const uint8_t** in, int count) {
    for (;;) {
      // Room for the resampler's estimate plus a margin of 16 frames; pending grows by that much,
      // then shrinks to what was actually made.
      const int capacity = swr_get_out_samples(swr.get(), count) + 16;
      const std::size_t at = pending.size();
      pending.resize(at + static_cast<std::size_t>(capacity) * channels);
      auto* out = reinterpret_cast<uint8_t*>(pending.data() + at);
      const int made = swr_convert(swr.get(), &out, capacity, in, count);
      if (made < 0) fail("resampling failed", made);
      pending.resize(at + static_cast<std::size_t>(made) * channels);
      // With input, one call is enough; a flush (null input) repeats until the resampler returns
      // nothing more.
      if (in || made == 0) return;
    }
  }

  void add(const AVFrame& f, int skip, int count) {
    if (!swr || f.sample_rate != in_rate || f.format != in_format ||
        av_channel_layout_compare(&f.ch_layout, &in_layout) != 0) {
      // Flushes what the old resampler still buffers before it is replaced, so those samples still
      // reach pending.
      if (swr) convert(nullptr, 0);
      in_rate = f.sample_rate;
      in_format = f.format;
      av_channel_layout_uninit(&in_layout);
      av_channel_layout_copy(&in_layout, &f.ch_layout);
      make_resampler(f);
    }
    const auto format = static_cast<AVSampleFormat>(f.format);
    const bool planar = av_sample_fmt_is_planar(format);
    // Bytes per sample frame within a plane: interleaved formats keep all channels together, so
    // skipping 10 frames of stereo 16-bit moves 40 bytes, while planar formats skip per plane.
    const int step = av_get_bytes_per_sample(format) * (planar ? 1 : f.ch_layout.nb_channels);
    std::vector<const uint8_t*> planes(planar ? f.ch_layout.nb_channels : 1);
    for (std::size_t i = 0; i < planes.size(); ++i)
      planes[i] = f.extended_data[i] + static_cast<std::ptrdiff_t>(skip) * step;
    convert(planes.data(), count);
    decoded_any = true;
  }

  void take_frames() {
    for (;;) {
      const int received = avcodec_receive_frame(codec.get(), frame.get());
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
      if (received < 0) {
        if (!first_error) first_error = received;
        return;
      }
      if (frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0) {
        av_frame_unref(frame.get());
        continue;
      }
      if (!positioned) {
        const std::int64_t stamp = timed ? frame->best_effort_timestamp : AV_NOPTS_VALUE;
        // Example: stamp 48000 with time base 1/48000 and a stream start of 0.5 s, at 44100 Hz,
        // gives position round((1.0 - 0.5) * 44100) = 22050.
        position = stamp == AV_NOPTS_VALUE
                       ? 0
                       : std::llround((stamp * time_base - stream_start) * frame->sample_rate);
        positioned = true;
      }
      const std::int64_t first = std::llround(start_seconds * frame->sample_rate);
      // With a start of 2 s at 44100 Hz, first is 88200; a frame of 1024 samples at position 88000
      // skips 200 and keeps 824, and later frames skip none.
      const std::int64_t skip = std::clamp<std::int64_t>(first - position, 0, frame->nb_samples);
      if (skip < frame->nb_samples)
        add(*frame, static_cast<int>(skip), static_cast<int>(frame->nb_samples - skip));
      position += frame->nb_samples;
      av_frame_unref(frame.get());
    }
  }

  // Decodes one more packet (or flushes at the end); false when nothing more will come.
  bool step() {
    if (drained) return false;
    if (!input_done) {
      const int read = av_read_frame(input.format.get(), packet.get());
      if (read >= 0) {
        if (packet->stream_index == input.stream->index) {
          const int sent = avcodec_send_packet(codec.get(), packet.get());
          if (sent < 0 && sent != AVERROR(EAGAIN) && !first_error) first_error = sent;
          take_frames();
        }
        av_packet_unref(packet.get());
        return true;
      }
      if (read != AVERROR_EOF && !first_error) first_error = read;
      input_done = true;  // the end, or a truncated or damaged file: what was decoded counts
    }
    // A null packet starts draining, so take_frames receives the frames the decoder was still
    // holding.
    avcodec_send_packet(codec.get(), nullptr);
    take_frames();
    if (swr) convert(nullptr, 0);
    drained = true;
    return true;
  }
};

PcmDecoder::PcmDecoder(const QString& file_path, double start_seconds, int rate, int channels)
    : d_(std::make_unique<State>()) {
  if (rate <= 0 || channels < 1 || channels > 2)
    throw std::invalid_argument("invalid output format");
  if (!d_->packet || !d_->frame) throw std::runtime_error("out of memory");
  d_->rate = rate;
  d_->channels = channels;
  d_->start_seconds = std::isfinite(start_seconds) ? std::max(0.0, start_seconds) : 0.0;
  d_->input = open_input(file_path);
  d_->codec = open_decoder(d_->input);
  AVStream* stream = d_->input.stream;
  d_->time_base = av_q2d(stream->time_base);
  d_->timed = d_->time_base > 0.0 && std::isfinite(d_->time_base);
  d_->stream_start = d_->timed ? stream_start_seconds(stream) : 0.0;
  // Seeks only when the start lies beyond the preroll: a start of 10 s aims 9.7 s past the stream
  // start, in stream ticks rounded down, searching backward from there.
  if (d_->timed && d_->start_seconds > SEEK_PREROLL_SECONDS) {
    const double seek_to = d_->stream_start + d_->start_seconds - SEEK_PREROLL_SECONDS;
    const auto target = static_cast<std::int64_t>(std::floor(seek_to / d_->time_base));
    // A failed seek only costs time: what lies before the start is dropped by position.
    if (av_seek_frame(d_->input.format.get(), stream->index, target, AVSEEK_FLAG_BACKWARD) >= 0)
      avcodec_flush_buffers(d_->codec.get());
  }
}

PcmDecoder::~PcmDecoder() = default;

// Prefers the container's duration, in AV_TIME_BASE units, then the stream's, in its own time
// base.
double PcmDecoder::duration_seconds() const {
  const AVFormatContext* format = d_->input.format.get();
  if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
    return format->duration / static_cast<double>(AV_TIME_BASE);
  const AVStream* stream = d_->input.stream;
  if (d_->timed && stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    return stream->duration * d_->time_base;
  return 0;
}

std::vector<float> PcmDecoder::read(std::size_t max_frames) {
  State& s = *d_;
  // Counts samples, not frames: 1024 frames of stereo want 2048 samples.
  const std::size_t wanted = max_frames * static_cast<std::size_t>(s.channels);
  while (s.pending.size() - s.pending_at < wanted && s.step()) {
  }
  // Checked only after everything is drained without one decoded frame. With a positive start and
  // no error, nothing is thrown, and the empty result means the start lay at or past the end.
  if (!s.decoded_any && s.drained) {
    if (s.first_error) fail("cannot decode the audio", s.first_error);
    if (s.start_seconds <= 0) throw std::runtime_error("the file holds no audio");
  }
  const std::size_t count = std::min(wanted, s.pending.size() - s.pending_at);
  std::vector<float> out(s.pending.begin() + static_cast<std::ptrdiff_t>(s.pending_at),
                         s.pending.begin() + static_cast<std::ptrdiff_t>(s.pending_at + count));
  s.pending_at += count;
  if (s.pending_at == s.pending.size()) {
    s.pending.clear();
    s.pending_at = 0;
  }
  for (float& v : out)
    v = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
  return out;
}

}  // namespace tracknook
