// tracknook-bench project-files PROGRAM [COUNT]: how long reading the tempo and key a project file
// states takes through the analysis process (PROGRAM: build/tracknook, or the test child), over
// COUNT generated Ableton, FL Studio and Logic projects (default 1000, a third of each).
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "audio/analysis_process.h"
#include "audio/project_file_fixtures.h"
#include "bench_command.h"
#include "median.h"

namespace tracknook::bench {
namespace {

// Passed as the callback to every read_project_file call below; it always returns false.
bool never() {
  return false;
}

// The XML of a set with `tracks` audio tracks of about 2 KB each before its master track.
QByteArray ableton_xml(int tracks, int tempo) {
  // Each track carries 40 mixer parameters, and track i gets the Id i + 10 (track 0 gets Id 10),
  // so a larger `tracks` pushes the master track and its tempo further into the XML.
  QByteArray body;
  for (int i = 0; i < tracks; ++i) {
    body += "<AudioTrack Id=\"" + QByteArray::number(i + 10) + "\"><Name><EffectiveName Value=\"";
    body += "Track " + QByteArray::number(i) + "\"/></Name><DeviceChain><Mixer>";
    for (int j = 0; j < 40; ++j)
      body += "<Param" + QByteArray::number(j) + "><Manual Value=\"0.5\"/></Param" +
              QByteArray::number(j) + ">";
    body += "</Mixer></DeviceChain></AudioTrack>";
  }
  // The tempo goes in as decimal text, so 123 becomes "123".
  return test::ableton_set("MasterTrack", QByteArray::number(tempo), body);
}

QByteArray flp_project(int tempo) {
  test::FlpWriter flp;
  flp.block_event(199, "21.2.3.4004").byte_event(9, 1);
  for (int channel = 0; channel < 32; ++channel)
    flp.word_event(64, static_cast<std::uint16_t>(channel)).block_event(192, QByteArray(200, 'n'));
  // The tempo is stored times 1000 (123 becomes 123000), between 32 channel blocks and 32 pattern
  // blocks, so roughly 6.4 KB of block data come before it.
  flp.dword_event(156, static_cast<std::uint32_t>(tempo * 1000));
  for (int pattern = 0; pattern < 32; ++pattern)
    flp.word_event(65, static_cast<std::uint16_t>(pattern)).block_event(224, QByteArray(2000, 'p'));
  return flp.file();
}

int run(const QStringList& args) {
  if (args.isEmpty()) {
    std::fputs("usage: tracknook-bench project-files PROGRAM [COUNT]\n", stderr);
    return 2;
  }
  // At least 3, so that each format gets a file and no per-format vector is empty when its max is
  // taken; a COUNT that is not a number reads as 0 and becomes 3.
  const int count = args.size() > 1 ? std::max(3, args[1].toInt()) : 1000;
  QTemporaryDir dir;
  QStringList paths;
  qint64 als_bytes = 0;
  for (int i = 0; i < count; ++i) {
    // The tempo cycles through 80 to 179: file 205 gets 85.
    const int tempo = 80 + i % 100;
    const QString base = dir.filePath(QStringLiteral("Song %1").arg(i));
    bool written = false;
    // Paths are appended in index order, so i % 3 later picks the same format's timing bucket that
    // it picks here.
    switch (i % 3) {
      case 0: {
        const QByteArray xml = ableton_xml(16, tempo);
        // Overwritten by every set; the sets differ only in their tempo text, so the last one
        // stands for all.
        als_bytes = xml.size();
        written = test::write_file(base + ".als", test::gzip(xml));
        paths << base + ".als";
        break;
      }
      case 1:
        written = test::write_file(base + ".flp", flp_project(tempo));
        paths << base + ".flp";
        break;
      default:
        written = test::write_logic_alternative(base + ".logicx", "000",
                                                test::logic_metadata(tempo, "A", "minor"));
        paths << base + ".logicx";
        break;
    }
    // The first failed write ends the run with 1.
    if (!written) {
      std::fputs("cannot write the fixtures\n", stderr);
      return 1;
    }
  }
  const QString large = dir.filePath("Large.als");
  // About 2000 tracks of roughly 2 KB each.
  const QByteArray large_xml = ableton_xml(2000, 120);
  test::write_file(large, test::gzip(large_xml));

  IsolatedAudioAnalyzer analyzer(args[0]);
  // Its result and time are dropped; the loop below reads paths[0] again.
  analyzer.read_project_file(paths[0], never);  // the child's start is not a read
  std::vector<double> per_format[3];
  int stated = 0;
  QElapsedTimer timer;
  for (int i = 0; i < paths.size(); ++i) {
    timer.start();
    const auto values = analyzer.read_project_file(paths[i], never);
    // Nanoseconds become milliseconds: 2500000 ns is 2.5 ms.
    per_format[i % 3].push_back(timer.nsecsElapsed() / 1e6);
    // A file counts only when a result came back and it holds a tempo.
    if (values && values->bpm) ++stated;
  }
  std::vector<double> large_runs;
  // Five reads of the same large set; their median is printed.
  for (int i = 0; i < 5; ++i) {
    timer.start();
    analyzer.read_project_file(large, never);
    large_runs.push_back(timer.nsecsElapsed() / 1e6);
  }
  analyzer.stop();

  std::vector<double> all;
  for (const auto& samples : per_format)
    all.insert(all.end(), samples.begin(), samples.end());
  const char* names[] = {".als (16 tracks)", ".flp", ".logicx"};
  // names follows the order of the switch cases: 0 is .als, 1 is .flp, 2 is .logicx.
  for (int f = 0; f < 3; ++f)
    std::fprintf(stderr, "%-20s median %7.3f ms   max %7.3f ms   (%zu files)\n", names[f],
                 median(per_format[f]),
                 *std::max_element(per_format[f].begin(), per_format[f].end()),
                 per_format[f].size());
  std::fprintf(stderr, "%-20s median %7.3f ms   (%zu files, %d with a stated tempo)\n", "all",
               median(all), all.size(), stated);
  std::fprintf(stderr, "%-20s median %7.3f ms   (%lld KB of XML, 2000 tracks)\n", ".als (large)",
               median(large_runs), static_cast<long long>(large_xml.size() / 1024));
  std::fprintf(stderr, "each small .als holds %lld KB of XML\n",
               static_cast<long long>(als_bytes / 1024));
  // Succeeds only when every generated file reported a tempo; the large set is not counted.
  return stated == count ? 0 : 1;
}

const BenchRegistration registration("project-files", "PROGRAM [COUNT]", run);

}  // namespace
}  // namespace tracknook::bench
