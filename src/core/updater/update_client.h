// The update service client: one HTTPS request, and a strict judgement of the answer.
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

#include "core/config.h"
#include "core/updater/update_info.h"
#include "core/version.h"

namespace tracknook {

// Where and how to ask. Every member defaults to the shipped build; tests pass their own.
struct UpdateCheckOptions {
  // Time allowed for connecting and for each wait for data.
  std::chrono::milliseconds timeout = std::chrono::seconds(8);
  // Time allowed for the whole check, however steadily the bytes arrive; past it, none.
  std::chrono::milliseconds deadline = std::chrono::seconds(30);
  // The largest answer body read; a longer one gives none. A real answer is a few kilobytes.
  qint64 max_body_bytes = qint64(1) << 20;
  QString platform_name = SUPPORTED_PLATFORM;
  // Empty: current_architecture().
  QString architecture;
  // Unset: current_os_version(). An empty text is a real answer and skips the OS test.
  std::optional<QString> os_version;
  QString channel = UPDATE_CHANNEL;
  // The service's base address, without a trailing slash; "/update" is appended.
  QString base_url = PUBLIC_SERVICE_BASE_URL;
  QStringList allowed_download_host_suffixes = ALLOWED_DOWNLOAD_HOST_SUFFIXES;
  // The certificate-authority bundle to trust instead of the system store; empty or missing
  // file: the system store.
  QString ca_bundle_path = default_ca_bundle_path();

  // "cacert.pem" among the program's resources.
  static QString default_ca_bundle_path();
};

// The address of the update endpoint: the base address followed by "/update" (UPDATE_URL).
QString update_url(const QString& base_url = PUBLIC_SERVICE_BASE_URL);

// Asks the service whether a release exists for this edition and machine. Blocks the calling
// thread (it runs a local event loop) for at most `options.deadline`. Never throws: every failure
// of transport, form, compatibility or trust gives none (`std::monostate`).
UpdateResult check_for_update(const QString& app_id, const QString& current_version,
                              const UpdateCheckOptions& options = {});

// True only when both are version texts ("1.2.3", "v1.2.3") and the first is greater.
bool is_newer(const QString& remote_version, const QString& current_version);

}  // namespace tracknook
