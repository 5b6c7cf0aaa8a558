/*
 * Dispatches the tracknook-bench subcommands. Each bench file defines a namespace-scope
 * BenchRegistration that records its name, usage and function in a map during static
 * initialisation, and main looks up the first argument and hands the remaining arguments over as
 * QStrings. When the program is started as an analysis process, it runs that instead.
 */
#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <string>

#include "audio/analysis_process_start.h"
#include "bench_command.h"

namespace tracknook::bench {
namespace {

struct Entry {
  std::string usage;
  BenchCommand command;
};

// A function-local static, so the table exists when the first registration runs, whatever order
// the files' static objects are built in.
std::map<std::string, Entry>& commands() {
  static std::map<std::string, Entry> table;
  return table;
}

}  // namespace

BenchRegistration::BenchRegistration(const char* name, const char* usage, BenchCommand command) {
  // A later registration under the same name replaces the earlier one.
  commands()[name] = {usage, command};
}

}  // namespace tracknook::bench

int main(int argc, char** argv) {
  // The analysis batches started from here run this program as their analysis process.
  if (tracknook::is_analysis_process_start(argc, argv))
    return tracknook::run_analysis_process(argc, argv);

  using namespace tracknook::bench;
  // The usage list comes out in alphabetical order of the command names, as the std::map holds
  // them.
  if (argc < 2 || !commands().contains(argv[1])) {
    std::fprintf(stderr, "usage:\n");
    for (const auto& [name, entry] : commands())
      std::fprintf(stderr, "  tracknook-bench %s %s\n", name.c_str(), entry.usage.c_str());
    return 2;
  }
  QStringList args;
  // The arguments are decoded with the local 8-bit encoding.
  for (int i = 2; i < argc; ++i)
    args << QString::fromLocal8Bit(argv[i]);
  return commands()[argv[1]].command(args);
}
