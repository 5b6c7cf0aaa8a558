// The one way background work reports on standard output: a "[!] ..." failure line or the
// "[*] ..." progress line, written whole as UTF-8 and flushed at once, so it survives a crash.
#pragma once

#include <QString>
#include <optional>

namespace tracknook {

void print_status_line(const QString& line);

// The failure line prefix + subject + ": " + message (prefix + message without a subject), for
// handlers that must not throw: when even that line cannot be built (memory exhausted), prefix
// and message go out as plain bytes.
void print_failure_line(const char* prefix, const char* message,
                        const std::optional<QString>& subject = std::nullopt) noexcept;

}  // namespace tracknook
