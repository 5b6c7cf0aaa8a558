// tracknook-bench read-projects FOLDER [--generate COUNT] [--processes N[,N...]]: how fast the
// contents of the projects under FOLDER are read into a catalogue through analysis processes, as
// the background reader does after a sync. With --generate, FOLDER (new or empty) is first filled
// with COUNT projects: Ableton sets of several megabytes of XML made by repeating tracks, and FL
// Studio, Reaper, Logic, Cubase and Bitwig projects. Prints one cold run (projects/s) per process
// count (default: as many as the window uses), each from an empty record of contents, then the
// warm run (files read: 0 when nothing changed) and the analysis process's peak memory reading
// one set of 50 MB of XML.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <optional>

#include "audio/analysis_process.h"
#include "audio/analysis_process_budget.h"
#include "audio/contents_worker.h"
#include "audio/project_file_fixtures.h"
#include "bench_command.h"
#include "core/config.h"
#include "core/database/catalogue.h"
#include "core/database/connection.h"
#include "core/database/sync_worker.h"
#include "scratch_home.h"

namespace tracknook::bench {
namespace {

// Each track's clips play a few recordings of its own over and over, as loops and takes do.
constexpr int TAKES = 4;

// One audio track of a set: a plugin with `parameters` automatable parameters, and `clips`
// arranged clips on TAKES recordings. About 0.3 KB per parameter and 1 KB per clip.
QByteArray track(int index, int parameters, int clips) {
  const QByteArray n = QByteArray::number(index);
  QByteArray xml =
      "<AudioTrack Id=\"" + n + "\"><LomId Value=\"0\"/><Name><EffectiveName Value=\"Track " + n +
      "\"/><UserName Value=\"\"/></Name><DeviceChain><DeviceChain><Devices>"
      "<PluginDevice Id=\"0\"><LomId Value=\"0\"/><On><Manual Value=\"true\"/></On>"
      "<PluginDesc><Vst3PluginInfo Id=\"0\"><WinPosX Value=\"10\"/><Name Value=\"" +
      (index % 3 == 0 ? QByteArray("Pro-Q 3") : "Plugin " + QByteArray::number(index % 7)) +
      "\"/><DeviceType Value=\"1\"/></Vst3PluginInfo></PluginDesc><ParameterList>";
  for (int p = 0; p < parameters; ++p)
    xml += "<PluginFloatParameter Id=\"" + QByteArray::number(p) +
           "\"><ParameterName Value=\"Band " + QByteArray::number(p) + "\"/><ParameterId Value=\"" +
           QByteArray::number(p) +
           "\"/><ParameterValue><LomId Value=\"0\"/><Manual Value=\"0.5\"/>"
           "<AutomationTarget Id=\"" +
           QByteArray::number(1000 + p) +
           "\"><LockEnvelope Value=\"0\"/></AutomationTarget></ParameterValue>"
           "</PluginFloatParameter>";
  xml +=
      "</ParameterList></PluginDevice></Devices></DeviceChain></DeviceChain>"
      "<MainSequencer><Sample><ArrangerAutomation><Events>";
  for (int c = 0; c < clips; ++c) {
    const QByteArray start = QByteArray::number(c * 8);
    xml += "<AudioClip Id=\"" + QByteArray::number(c) + "\" Time=\"" + start +
           "\"><LomId Value=\"0\"/><CurrentStart Value=\"" + start + "\"/><CurrentEnd Value=\"" +
           QByteArray::number(c * 8 + 8) +
           "\"/><Loop><LoopStart Value=\"0\"/><LoopEnd Value=\"8\"/>"
           "</Loop><Name Value=\"Take " +
           QByteArray::number(c) +
           "\"/><SampleRef><FileRef><RelativePathType Value=\"3\"/><RelativePath Value=\"Samples/"
           "Recorded/" +
           n + "-" + QByteArray::number(c % TAKES) +
           ".wav\"/><Path Value=\"/Users/me/Music/"
           "Song Project/Samples/Recorded/" +
           n + "-" + QByteArray::number(c % TAKES) +
           ".wav\"/><Type Value=\"1\"/><OriginalFileSize Value=\"1234567\"/></FileRef>"
           "<LastModDate Value=\"1700000000\"/></SampleRef><WarpMarkers><WarpMarker Id=\"0\" "
           "SecTime=\"0\" BeatTime=\"0\"/><WarpMarker Id=\"1\" SecTime=\"4\" BeatTime=\"8\"/>"
           "</WarpMarkers></AudioClip>";
  }
  xml += "</Events></ArrangerAutomation></Sample></MainSequencer></AudioTrack>";
  return xml;
}

QByteArray set_xml(int tracks, int parameters, int clips) {
  QByteArray body;
  for (int i = 0; i < tracks; ++i)
    body += track(i, parameters, clips);
  return test::ableton_set("MainTrack", "124", body);
}

QByteArray utf16(const QString& text) {
  return QByteArray(reinterpret_cast<const char*>(text.utf16()), (text.size() + 1) * 2);
}

QByteArray flp_project(int index) {
  test::FlpWriter flp;
  flp.block_event(199, QByteArray("21.2.3.4004", 12))
      .block_event(194, utf16(QStringLiteral("Beat %1").arg(index)))
      .dword_event(156, 140000);
  for (int channel = 0; channel < 24; ++channel) {
    flp.word_event(64, static_cast<std::uint16_t>(channel))
        .block_event(196, utf16(QStringLiteral("C:\\Samples\\drum %1.wav").arg(channel)))
        .block_event(224, QByteArray(3000, 'c'));
  }
  return flp.file();
}

QByteArray reaper_project(int index) {
  QByteArray rpp = "<REAPER_PROJECT 0.1 \"7.15/win64\" 1712345678\n  TEMPO 126 4 4\n";
  for (int t = 0; t < 24; ++t) {
    rpp += "  <TRACK\n    NAME \"Track " + QByteArray::number(t) +
           "\"\n    <FXCHAIN\n"
           "      <VST \"VST3: Pro-Q 3 (FabFilter)\" \"FabFilter Pro-Q 3.vst3\" 0 \"\" 1<2> \"\"\n";
    for (int line = 0; line < 40; ++line)
      rpp += "        QUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFB\n";
    rpp += "      >\n    >\n    <ITEM\n      POSITION " + QByteArray::number(t) +
           "\n      LENGTH 30\n      <SOURCE WAVE\n        FILE \"Audio/take " +
           QByteArray::number(index) + "-" + QByteArray::number(t) +
           ".wav\"\n      >\n    >\n  >\n";
  }
  return rpp + ">\n";
}

QByteArray cubase_project() {
  QByteArray body = QByteArray(
      "PAppVersion\0\0\0\0\x07"
      "Cubase\0\0\0\0\x10"
      "Version 13.0.41\0",
      40);
  for (int i = 0; i < 20; ++i)
    body += QByteArray(20000, '\x01') + QByteArray(
                                            "Plugin Name\0\0\0\0\x08"
                                            "Pro-Q 3\0",
                                            24);
  return QByteArray("RIFF\0\0\0\0NUNDROOT", 16) + body;
}

// Writes COUNT projects: of every ten, five Ableton sets, and one each of the other formats.
bool generate(const QString& folder, int count, qint64& als_xml_bytes) {
  const QByteArray xml = set_xml(60, 80, 40);
  const QByteArray set = test::gzip(xml);
  als_xml_bytes = xml.size();
  for (int i = 0; i < count; ++i) {
    const QString base =
        QStringLiteral("%1/Album %2/Song %3/Song %3").arg(folder).arg(i / 50).arg(i);
    bool written = false;
    switch (i % 10) {
      case 5:
        written = test::write_file(base + ".flp", flp_project(i));
        break;
      case 6:
        written = test::write_file(base + ".rpp", reaper_project(i));
        break;
      case 7:
        written = test::write_logic_alternative(base + ".logicx", "000",
                                                test::logic_metadata(100, "A", "minor"));
        break;
      case 8:
        written = test::write_file(base + ".cpr", cubase_project());
        break;
      case 9:
        written = test::write_file(base + ".bwproject", QByteArray(50000, 'b'));
        break;
      default:
        written = test::write_file(base + ".als", set);
        break;
    }
    if (!written) return false;
  }
  return true;
}

// The peak resident memory of a running process (Linux's VmHWM), in KB; 0 when unknown. A child's
// own figure: the rusage of children counts the parent's pages that a child held between its fork
// and its exec.
// User and system time of this process and of its reaped children, in seconds.
double cpu_seconds() {
  double total = 0;
  for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    ::getrusage(who, &usage);
    for (const timeval& time : {usage.ru_utime, usage.ru_stime})
      total += static_cast<double>(time.tv_sec) + time.tv_usec / 1e6;
  }
  return total;
}

qint64 peak_memory_kb(std::int64_t pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

int run(const QStringList& args) {
  const char* usage =
      "usage: tracknook-bench read-projects FOLDER [--generate COUNT] [--processes N[,N...]]\n";
  if (args.isEmpty() || args[0].startsWith(u'-')) {
    std::fputs(usage, stderr);
    return 2;
  }
  std::optional<int> generate_count;
  QList<int> process_counts;
  for (qsizetype i = 1; i < args.size(); i += 2) {
    bool ok = i + 1 < args.size();
    if (ok && args[i] == QLatin1String("--generate")) {
      generate_count = args[i + 1].toInt(&ok);
    } else if (ok && args[i] == QLatin1String("--processes")) {
      for (const QString& count : args[i + 1].split(u',')) {
        process_counts << count.toInt(&ok);
        if (!ok || process_counts.back() < 1) ok = false;
        if (!ok) break;
      }
    } else {
      ok = false;
    }
    if (!ok) {
      std::fputs(usage, stderr);
      return 2;
    }
  }
  if (process_counts.isEmpty()) process_counts << analysis_process_count();
  static int argc = 1;
  static char name[] = "tracknook-bench";
  static char* argv[] = {name, nullptr};
  std::unique_ptr<QCoreApplication> app;
  if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
  const QString folder = QDir::cleanPath(QDir(args[0]).absolutePath());
  if (generate_count) {
    if (QDir(folder).exists() && !QDir(folder).isEmpty()) {
      std::fprintf(stderr, "%s is not empty: nothing generated\n", qPrintable(folder));
      return 2;
    }
    qint64 als_bytes = 0;
    if (!generate(folder, *generate_count, als_bytes)) {
      std::fputs("cannot write the projects\n", stderr);
      return 1;
    }
    std::printf("generated %d projects; each set holds %.1f MB of XML\n", *generate_count,
                als_bytes / 1e6);
  }

  // The analysis process's peak memory on one set of 50 MB of XML, in a process of its own.
  QTemporaryDir scratch;
  const QString large = scratch.filePath("Large.als");
  qsizetype large_bytes = 0;
  {
    const QByteArray large_xml = set_xml(1100, 80, 40);
    large_bytes = large_xml.size();
    test::write_file(large, test::gzip(large_xml));
  }
  QElapsedTimer timer;
  {
    IsolatedAudioAnalyzer analyzer;
    // The process's start is not part of the read.
    analyzer.read_contents(scratch.filePath("none.rpp"), [] { return false; });
    const qint64 idle_kb = peak_memory_kb(analyzer.process_id().value_or(0));
    timer.start();
    const auto contents = analyzer.read_contents(large, [] { return false; });
    const qint64 ms = timer.elapsed();
    const qint64 peak_kb = peak_memory_kb(analyzer.process_id().value_or(0));
    analyzer.stop();
    std::printf(
        "large set: %.1f MB of XML read in %lld ms (%s, %zu samples); peak memory of the "
        "analysis process %.1f MB (%.1f MB before the read)\n",
        large_bytes / 1e6, static_cast<long long>(ms),
        contents && contents->status == ContentsStatus::read ? "read" : "NOT read",
        contents ? contents->samples.size() : 0, peak_kb / 1024.0, idle_kb / 1024.0);
  }

  const ScratchHome home;
  const QString catalogue = scratch.filePath("catalogue.db");
  set_db_path(TRACKNOOK_CONFIG, catalogue);
  init_db(TRACKNOOK_CONFIG);
  open_db(catalogue, [&](Connection& c) {
    c.exec("INSERT INTO scan_paths (path, last_scan) VALUES (?, 0)", folder);
  });
  SyncWorker sync(catalogue);
  sync.start();
  sync.wait();

  const auto read = [&](const char* pass, int processes) {
    ContentsWorker worker(catalogue, {}, ANALYSIS_DEADLINE, processes);
    // On a shared machine the CPU time says more than the wall time: this process's threads and
    // the analysis processes, which have all been reaped when the run ends.
    const double cpu_before = cpu_seconds();
    timer.start();
    worker.start();
    worker.wait();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpu = cpu_seconds() - cpu_before;
    std::printf(
        "%s, %d process%s: %d files read in %.2f s (%.1f projects/s), CPU %.2f s (%.2f ms per "
        "project)\n",
        pass, processes, processes == 1 ? "" : "es", worker.files_read(), seconds,
        seconds > 0 ? worker.files_read() / seconds : 0.0, cpu,
        worker.files_read() > 0 ? cpu * 1000 / worker.files_read() : 0.0);
    std::fflush(stdout);
  };
  for (const int processes : process_counts) {
    open_db(catalogue, [](Connection& c) {
      for (const char* table : {"project_contents", "project_plugins", "project_samples"})
        c.exec(std::string("DELETE FROM ") + table);
    });
    read("cold", processes);
  }
  read("warm", process_counts.back());
  return 0;
}

const BenchRegistration registration("read-projects",
                                     "FOLDER [--generate COUNT] [--processes N[,N...]]", run);

}  // namespace
}  // namespace tracknook::bench
