// Every error a catalogue box may show is explained in a sentence that has its Chinese form.
#include "core/catalogue_error_text.h"

#include <gtest/gtest.h>

#include "core/i18n.h"

namespace tracknook {
namespace {

// Each raw message is matched by its wording: busy, read-only, full, damaged, unopenable,
// permission and I/O errors each get their own sentence, and anything unmatched falls back to a
// general one.
TEST(CatalogueErrorText, ExplainsRawErrorsInTranslatedSentences) {
  const struct {
    const char* raw;
    const char* starts;
  } cases[] = {
      {"database is locked", "The catalogue is busy"},
      {"SQLITE_BUSY: database is busy", "The catalogue is busy"},
      {"attempt to write a readonly database", "The catalogue file cannot be written"},
      {"database or disk is full", "The disk is full"},
      {"database disk image is malformed", "The catalogue file is damaged"},
      {"file is not a database", "The catalogue file is damaged"},
      {"unable to open database file", "The catalogue file could not be opened"},
      {"Could not write /x.csv: Permission denied", "Permission was denied"},
      {"disk I/O error", "The file could not be read or written"},
      {"something nobody expected", "Something went wrong"},
  };
  for (const auto& c : cases) {
    // Each reason must have a Chinese translation that differs from it, and must not repeat the
    // raw message.
    const QString reason = catalogue_error_reason(c.raw);
    EXPECT_TRUE(reason.startsWith(c.starts)) << c.raw << " -> " << reason.toStdString();
    EXPECT_NE(translate(reason, "zh"), reason) << reason.toStdString();
    EXPECT_FALSE(reason.contains(c.raw)) << "raw text shown: " << c.raw;
  }
}

}  // namespace
}  // namespace tracknook
