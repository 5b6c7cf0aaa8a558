// The three results of an update check: a release description, "no release", or none.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <utility>
#include <variant>

#include "core/version.h"

namespace tracknook {

// A validated release description for this machine. Immutable: build it from `Fields`, read it
// through the accessors, and derive a changed copy with `with_update_available`.
class UpdateInfo {
 public:
  struct Fields {
    QString latest_version;
    QString download_url;
    QString release_notes;
    bool force_update = false;
    QString minimum_version;
    QString published_at;
    QString platform;
    QString channel;
    QString app_id;
    QStringList architectures = SUPPORTED_ARCHITECTURES;
    QString minimum_os = MIN_OS_VERSION;
    bool update_available = false;

    bool operator==(const Fields&) const = default;
  };

  explicit UpdateInfo(Fields fields) : fields_(std::move(fields)) {}

  const QString& latest_version() const { return fields_.latest_version; }
  const QString& download_url() const { return fields_.download_url; }
  const QString& release_notes() const { return fields_.release_notes; }
  bool force_update() const { return fields_.force_update; }
  const QString& minimum_version() const { return fields_.minimum_version; }
  const QString& published_at() const { return fields_.published_at; }
  const QString& platform() const { return fields_.platform; }
  const QString& channel() const { return fields_.channel; }
  const QString& app_id() const { return fields_.app_id; }
  const QStringList& architectures() const { return fields_.architectures; }
  const QString& minimum_os() const { return fields_.minimum_os; }
  bool update_available() const { return fields_.update_available; }

  // Short names the window uses.
  const QString& version() const { return latest_version(); }
  const QString& url() const { return download_url(); }
  const QString& notes() const { return release_notes(); }
  bool critical() const { return force_update(); }

  UpdateInfo with_update_available(bool available) const {
    Fields fields = fields_;
    fields.update_available = available;
    return UpdateInfo(std::move(fields));
  }

  friend bool operator==(const UpdateInfo&, const UpdateInfo&) = default;

 private:
  Fields fields_;
};

// The service was reached and has no release for this edition and channel.
class NoReleaseInfo {
 public:
  explicit NoReleaseInfo(QString current_version) : current_version_(std::move(current_version)) {}

  const QString& current_version() const { return current_version_; }
  bool update_available() const { return false; }

  friend bool operator==(const NoReleaseInfo&, const NoReleaseInfo&) = default;

 private:
  QString current_version_;
};

// The outcome of one check; `std::monostate` is "none" (no information: every failure).
using UpdateResult = std::variant<std::monostate, UpdateInfo, NoReleaseInfo>;

}  // namespace tracknook

Q_DECLARE_METATYPE(tracknook::UpdateResult)
