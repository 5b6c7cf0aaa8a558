#include "audio/analysis_process_start.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>

#include "audio/analysis_process.h"

namespace tracknook {
namespace {

template <class Number>
std::optional<Number> parse_number(const char* text) {
  Number value = 0;
  const char* end = text + std::strlen(text);
  const auto [ptr, error] = std::from_chars(text, end, value);
  if (error != std::errc() || ptr != end || ptr == text || value < 0) return std::nullopt;
  return value;
}

}  // namespace

bool is_analysis_process_start(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], ANALYSIS_PROCESS_MARKER) == 0) return true;
  return false;
}

std::optional<AnalysisPipes> analysis_process_pipes(int argc, char** argv) {
  if (argc != 5 || std::strcmp(argv[1], ANALYSIS_PROCESS_MARKER) != 0) return std::nullopt;
  const auto read_end = parse_number<std::intptr_t>(argv[2]);
  const auto write_end = parse_number<std::intptr_t>(argv[3]);
  const auto parent_id = parse_number<std::int64_t>(argv[4]);
  if (!read_end || !write_end || !parent_id || *read_end == *write_end) return std::nullopt;
  return AnalysisPipes{*read_end, *write_end, *parent_id};
}

int run_analysis_process(int argc, char** argv, AnalyzeFunction analyze,
                         ProjectReadFunction read_project, SandboxMode sandbox,
                         ContentsReadFunction read_contents) {
  const auto pipes = analysis_process_pipes(argc, argv);
  if (!pipes) {
    std::fprintf(stderr, "%s: malformed analysis-process start\n", argv[0]);
    return 2;
  }
  if (const QString error = _prepare_analysis_process(*pipes); !error.isEmpty()) {
    std::fprintf(stderr, "%s: %s\n", argv[0], qPrintable(error));
    return 2;
  }
  // Each "[*]" and "[!]" line leaves at once, so that a crash loses none of them (the Windows C
  // library treats line buffering as full buffering).
#ifdef _WIN32
  std::setvbuf(stdout, nullptr, _IONBF, 0);
#else
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
#endif
  // Limits and sandbox come after the libraries are loaded and before the first file is read;
  // what this system or build cannot give is said once.
  if (const QStringList missing = _contain_analysis_process(sandbox); !missing.isEmpty())
    std::fprintf(stderr, "%s: %s\n", argv[0], qPrintable(missing.join(QStringLiteral("; "))));
  try {
    _analysis_process_main(PipeEnd(pipes->request_read), PipeEnd(pipes->reply_write), analyze,
                           read_project, read_contents);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
  return 0;
}

}  // namespace tracknook
