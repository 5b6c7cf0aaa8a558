// The one way background work reports on standard output: a "[!] ..." failure line or the
// "[*] ..." progress line, written whole as UTF-8 and flushed at once, so it survives a crash.
#pragma once

#include <QString>

namespace tracknook {

void print_status_line(const QString& line);

}  // namespace tracknook
