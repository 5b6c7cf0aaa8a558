/*
 * Maps architecture names onto the spelling that SUPPORTED_ARCHITECTURES uses.
 */
#include "core/version.h"

namespace tracknook {

QString architecture_alias(const QString& machine) {
  if (machine == u"AMD64" || machine == u"x86-64") return QStringLiteral("x86_64");
  return machine;
}

}  // namespace tracknook
