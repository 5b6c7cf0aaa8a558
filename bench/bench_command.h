// Sub-commands of tracknook-bench register themselves here, one file each.
#pragma once

#include <QStringList>

namespace tracknook::bench {

using BenchCommand = int (*)(const QStringList& args);

struct BenchRegistration {
  BenchRegistration(const char* name, const char* usage, BenchCommand command);
};

}  // namespace tracknook::bench
