// Runs one real background write of the catalogue in a process of its own, so that a test can
// kill it at any moment:
//   catalogue_writer_child sync DB             one SyncWorker run over DB's scan roots
//   catalogue_writer_child analyze DB PROGRAM  one AnalyzeWorker batch over every project in DB,
//                                              PROGRAM as the analysis process and PATH.wav as
//                                              each project's audio
// Prints "done" when the worker has ended.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "audio/analyze_worker.h"
#include "core/database/connection.h"
#include "core/database/sync_worker.h"

using namespace tracknook;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() >= 3 && args[1] == u"sync") {
    SyncWorker worker(args[2]);
    worker.start();
    worker.wait();
  } else if (args.size() >= 4 && args[1] == u"analyze") {
    const QStringList paths = open_db(args[2], [](Connection& db) {
      QStringList found;
      auto select = db.prepare("SELECT path FROM projects ORDER BY path");
      while (select.executeStep())
        found.append(column_text(select, 0));
      return found;
    });
    AnalyzeWorker worker(paths, args[2], args[3],
                         [](const QString& path, const QString&) { return path + ".wav"; });
    worker.start();
    worker.wait();
  } else {
    std::fputs("usage: catalogue_writer_child sync DB | analyze DB PROGRAM\n", stderr);
    return 2;
  }
  std::puts("done");
  return 0;
}
