/*
 * Tests the option-label lists for the categories "status" and "type", and the app preferences,
 * all read and written through the config rather than an open connection. A fixture gives each
 * test a temporary home and a fresh catalogue. Its add_projects inserts rows whose tag and
 * project_type values re-seed emptied lists when init_db runs again after reset_db_path_cache.
 * Other cases cover label normalisation, rejection of unknown category names, and migration of an
 * old stored list.
 */
#include "core/database/option_labels.h"

#include <gtest/gtest.h>

#include "core/database/catalogue.h"
#include "core/database/connection.h"
#include "support/temp_home.h"

namespace tracknook {
namespace {

class OptionLabels : public ::testing::Test {
 protected:
  // Declared before the members that use the catalogue, so every test works inside its own
  // temporary home.
  test::TempHome home;
  const AppConfig& config = TRACKNOOK_CONFIG;
  QString db;

  void SetUp() override {
    init_db(config);
    db = get_db_path(config);
  }

  // Each pair becomes a project at /p/0, /p/1 and so on, in order, with the first string as tag
  // and the second as project_type.
  void add_projects(const std::vector<std::pair<const char*, const char*>>& tag_and_context) {
    open_db(db, [&](Connection& c) {
      int i = 0;
      for (const auto& [tag, context] : tag_and_context)
        c.exec("INSERT INTO projects (path, tag, project_type) VALUES (?, ?, ?)",
               QString("/p/%1").arg(i++), tag, context);
    });
  }
};

TEST_F(OptionLabels, FreshCatalogueHoldsTheDefaults) {
  EXPECT_EQ(get_option_labels(config, "status"), DEFAULT_STATUS_OPTIONS);
  EXPECT_EQ(get_option_labels(config, "type"), DEFAULT_CONTEXT_OPTIONS);
}

TEST_F(OptionLabels, SavedListsFollowTheLabelRules) {
  // The expected result shows labels trimmed, case-insensitive repeats dropped with the first
  // spelling kept, and "-", empty and whitespace-only entries dropped, including one made of the
  // ideographic space U+3000.
  set_option_labels(config, "status", {"Mixing", "mixing ", "-", "", "  Vocals  ", "\u3000"});
  EXPECT_EQ(get_option_labels(config, "status"), QStringList({"Mixing", "Vocals"}));
  // Repeats are judged after full case folding, so STRASSE counts as a repeat of Straße and is
  // dropped.
  EXPECT_EQ(_normalize_option_labels({"Straße", "STRASSE", "x"}), QStringList({"Straße", "x"}));
}

TEST_F(OptionLabels, RejectsUnknownCategories) {
  // Category names are matched exactly: a capitalised Status, the word context and the empty
  // string all throw.
  for (const char* category : {"Status", "context", ""}) {
    try {
      get_option_labels(config, category);
      FAIL() << category;
    } catch (const std::invalid_argument& error) {
      // The message ends with the rejected name exactly as it was passed.
      EXPECT_EQ(std::string(error.what()), std::string("Unsupported option category: ") + category);
    }
    EXPECT_THROW(set_option_labels(config, category, {"x"}), std::invalid_argument);
  }
}

TEST_F(OptionLabels, EmptiedListIsSeededAgainWithValuesInUse) {
  // Neither the "-" placeholder nor a whitespace-only value is expected among the seeded labels.
  add_projects({{"Zeta", "Gig"}, {"Alpha", "Band"}, {"-", "Gig"}, {"  ", "-"}});
  set_option_labels(config, "type", {});
  set_option_labels(config, "status", {});
  // An emptied list stays empty until init_db runs again.
  EXPECT_TRUE(get_option_labels(config, "type").isEmpty());
  // The re-seeding only shows after the path cache is reset and init_db runs once more.
  reset_db_path_cache();
  init_db(config);
  // The seeded values follow the defaults: types in the order the projects were added (Gig before
  // Band), statuses alphabetically (Alpha before Zeta).
  EXPECT_EQ(get_option_labels(config, "type"),
            DEFAULT_CONTEXT_OPTIONS + QStringList({"Gig", "Band"}));
  EXPECT_EQ(get_option_labels(config, "status"),
            DEFAULT_STATUS_OPTIONS + QStringList({"Alpha", "Zeta"}));
}

TEST_F(OptionLabels, ReorderedOldListIsMigratedInPlace) {
  open_db(db, [](Connection& c) {
    // Deleting the label_semantics_v1 preference makes the next init_db migrate the stored lists.
    c.exec("DELETE FROM app_preferences WHERE key = 'label_semantics_v1'");
    c.exec("DELETE FROM option_labels");
    const QStringList stored = {"Produced", "Demo", "Deleted", "Mine"};
    for (int i = 0; i < stored.size(); ++i)
      c.exec("INSERT INTO option_labels VALUES ('status', ?, ?)", i, stored[i]);
    const QStringList types = {"Collab", "Remix"};
    for (int i = 0; i < types.size(); ++i)
      c.exec("INSERT INTO option_labels VALUES ('type', ?, ?)", i, types[i]);
    c.exec("INSERT INTO projects (path, tag, project_type) VALUES ('/a', 'Produced', 'Collab')");
  });
  reset_db_path_cache();
  init_db(config);
  // Old labels are renamed where they stand, Produced to Producing and Collab to Collaboration,
  // while the order and the other entries stay.
  EXPECT_EQ(get_option_labels(config, "status"),
            QStringList({"Producing", "Demo", "Deleted", "Mine"}));
  EXPECT_EQ(get_option_labels(config, "type"), QStringList({"Collaboration", "Remix"}));
}

TEST_F(OptionLabels, PreferencesFallBackToTheDefault) {
  // The third argument is returned when no value is stored; without it the result is nullopt.
  EXPECT_EQ(get_app_preference(config, "quick_selector", QString("status")), "status");
  EXPECT_EQ(get_app_preference(config, "column_order"), std::nullopt);
  set_app_preference(config, "quick_selector", "daw");
  set_app_preference(config, "column_order", "");
  EXPECT_EQ(get_app_preference(config, "quick_selector", QString("status")), "daw");
  // A stored empty string counts as a value and wins over the fallback.
  EXPECT_EQ(get_app_preference(config, "column_order", QString("x")), "");
}

}  // namespace
}  // namespace tracknook
