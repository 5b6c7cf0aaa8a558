// The Chinese translation table and the lookup every visible text goes through.
#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

namespace tracknook {

extern const QHash<QString, QString> ZH_TRANSLATIONS;

// Looks text up in the Chinese table when language is "zh" (falling back to the English text),
// then fills named placeholders such as {total} from values.
QString translate(const QString& text, const QString& language = QStringLiteral("en"),
                  const QVariantMap& values = {});

}  // namespace tracknook
