// The messages between the window and the analysis process, as either end reads them.
#include "audio/analysis_process.h"
#include "fuzz_input.h"

using namespace tracknook;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte sets how the stream arrives: in pieces of 1 to 256 bytes.
  const int piece = 1 + data[0];
  const QByteArray stream = fuzz::bytes(data + 1, size - 1);
  QByteArray buffer;
  for (qsizetype at = 0; at < stream.size(); at += piece) {
    buffer += stream.mid(at, piece);
    QByteArray payload;
    FrameStatus status;
    while ((status = _take_frame(buffer, payload)) == FrameStatus::complete) {
      require(payload.size() <= qsizetype(MAX_FRAME_SIZE), "frame size");
      // What was read, written again, reads back the same (bounded so that replacement
      // characters cannot push the written frame over the limit).
      QByteArray again;
      if (const auto path = _decode_request(payload); path && payload.size() < 1000) {
        QByteArray encoded = _encode_request(*path);
        require(
            _take_frame(encoded, again) == FrameStatus::complete && _decode_request(again) == path,
            "request round trip");
      }
      if (const auto reply = _decode_reply(payload)) {
        QByteArray encoded = _encode_reply(*reply);
        require(
            _take_frame(encoded, again) == FrameStatus::complete && _decode_reply(again) == reply,
            "reply round trip");
      }
    }
    if (status == FrameStatus::oversized) return 0;  // the reader gives up on the stream
  }
  return 0;
}
