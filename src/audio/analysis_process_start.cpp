#include "audio/analysis_process_start.h"

#include <charconv>
#include <cstring>

namespace tracknook {
namespace {

std::optional<std::intptr_t> parse_handle(const char* text) {
  std::intptr_t value = 0;
  const char* end = text + std::strlen(text);
  const auto [ptr, error] = std::from_chars(text, end, value);
  if (error != std::errc() || ptr != end || value < 0) return std::nullopt;
  return value;
}

}  // namespace

std::optional<AnalysisPipes> analysis_process_pipes(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], ANALYSIS_PROCESS_MARKER) != 0) return std::nullopt;
  const auto read_end = parse_handle(argv[2]);
  const auto write_end = parse_handle(argv[3]);
  if (!read_end || !write_end) return std::nullopt;
  return AnalysisPipes{*read_end, *write_end};
}

int run_analysis_process(const AnalysisPipes&) {
  // The request loop lands with the isolated analyzer; until then such a start ends at once.
  return 0;
}

}  // namespace tracknook
