/*
 * Tests three parts of search. parse_search_query splits typed text into operator terms (plugin,
 * missing, bpm, key, daw, version) plus leftover text. plugin_search_text builds a plugin term
 * from a name. SearchMatcher checks parsed queries against the SearchFacts of two sample projects.
 * Each parse case starts from a text-only query and changes it with a lambda, so every expectation
 * names only the fields it sets.
 */
#include "core/search_query.h"

#include <gtest/gtest.h>

namespace tracknook {
namespace {

// A named parse case: the typed string and the whole SearchQuery expected from it.
struct ParseCase {
  const char* name;
  QString typed;
  SearchQuery expected;
};

// A query with only the leftover text set and every operator field at its default.
SearchQuery query(QString text) {
  SearchQuery q;
  q.text = std::move(text);
  return q;
}

TEST(SearchQuery, ParsesOperatorsAndLeavesTheRestAsText) {
  // Takes the query by value, applies the change to the copy and returns it.
  auto with = [](SearchQuery q, const std::function<void(SearchQuery&)>& change) {
    change(q);
    return q;
  };
  // Plain text keeps its spaces when no operator is found, but removing operators joins the
  // remaining words with one space. Plugin and daw values are lower-cased, quotes may be straight
  // or curly, and a value that cannot be read leaves its term as text.
  const ParseCase cases[] = {
      {"plain text stays as typed", "  deep house ", query("  deep house ")},
      {"plugin", "plugin:Serum", with(query(""), [](auto& q) { q.plugins = {"serum"}; })},
      {"operator and text", "dark plugin:serum techno",
       with(query("dark techno"), [](auto& q) { q.plugins = {"serum"}; })},
      {"quoted value", "plugin:\"Pro-Q 3\" mix",
       with(query("mix"), [](auto& q) { q.plugins = {"pro-q 3"}; })},
      {"unclosed quote takes the rest", "plugin:\"Pro-Q 3",
       with(query(""), [](auto& q) { q.plugins = {"pro-q 3"}; })},
      {"operator name in capitals", "PLUGIN:Serum",
       with(query(""), [](auto& q) { q.plugins = {"serum"}; })},
      {"missing", "missing:plugins missing:Samples missing:any",
       with(query(""),
            [](auto& q) {
              q.missing = {MissingFilter::plugins, MissingFilter::samples, MissingFilter::any};
            })},
      {"bpm range", "bpm:120-128",
       with(query(""),
            [](auto& q) {
              q.bpm = BpmRange{120, 128};
            })},
      {"bpm reversed range", "bpm:128-120",
       with(query(""),
            [](auto& q) {
              // A reversed range is stored low to high.
              q.bpm = BpmRange{120, 128};
            })},
      {"bpm single", "bpm:124.5",
       with(query(""),
            [](auto& q) {
              q.bpm = BpmRange{124.5, 124.5};
            })},
      {"two bpm terms overlap", "bpm:100-130 bpm:120-140",
       with(query(""),
            [](auto& q) {
              // Two bpm terms narrow to their overlap: 100-130 and 120-140 give 120-130.
              q.bpm = BpmRange{120, 130};
            })},
      {"key quoted", "key:\"A Min\"", with(query(""), [](auto& q) { q.keys = {"A Min"}; })},
      {"key short", "key:Am", with(query(""), [](auto& q) { q.keys = {"A Min"}; })},
      {"key sharp", "key:F#", with(query(""), [](auto& q) { q.keys = {"Gb Maj"}; })},
      {"daw and version", "daw:Ableton version:11",
       with(query(""),
            [](auto& q) {
              // Both operators are kept side by side in the same query.
              q.daws = {"ableton"};
              q.versions = {"11"};
            })},
      {"unknown operator is text", "foo:bar", query("foo:bar")},
      {"unusable value is text", "bpm:fast missing:nothing key:H",
       query("bpm:fast missing:nothing key:H")},
      {"unusable beside a real one", "bpm:fast daw:fl",
       with(query("bpm:fast"), [](auto& q) { q.daws = {"fl"}; })},
      {"empty value is text (still typing)", "plugin:", query("plugin:")},
      {"colon inside a word is text", "mix:2 final", query("mix:2 final")},
      {"Chinese text and full-width colon", "夜曲 plugin：“音色 合成器”",
       with(query("夜曲"), [](auto& q) { q.plugins = {"音色 合成器"}; })},
      {"Chinese text alone", "夜曲 混音", query("夜曲 混音")},
  };
  for (const ParseCase& c : cases)
    EXPECT_EQ(parse_search_query(c.typed), c.expected) << c.name;
}

TEST(SearchQuery, PluginSearchTextQuotesWhenNeeded) {
  EXPECT_EQ(plugin_search_text("Serum"), "plugin:Serum");
  EXPECT_EQ(plugin_search_text("Pro-Q 3"), "plugin:\"Pro-Q 3\"");
  // The inner quotes are lost on the way, so the parsed plugin term is say hi 2.
  EXPECT_EQ(parse_search_query(plugin_search_text("Say \"Hi\" 2")).plugins,
            QStringList{"say hi 2"});
}

TEST(SearchMatcher, MatchesEachOperatorAndTheirCombination) {
  SearchFacts live;
  live.daw_key = "Ableton";
  live.daw_name = "Ableton Live";
  // bpm is the text shown in the table; for the FL project it is "-" and stated_tempo holds the
  // project file's tempo.
  live.bpm = "124";
  live.key_sig = "A Min";
  live.version = "Ableton Live 11.3.21";
  live.missing_plugins = 2;
  SearchFacts fl = live;
  fl.daw_key = "FLStudio";
  fl.daw_name = "FL Studio";
  fl.bpm = "-";
  fl.stated_tempo = 140;
  fl.key_sig = "Gb Min";
  fl.version = "FL Studio 20.8.4";
  fl.missing_plugins = 0;
  fl.missing_samples = 3;
  // Each case says whether the query matches the Live facts and the FL facts. An empty query
  // matches both. version:1 matches neither, so it does not match the start of 11. version:studio
  // matches the FL version text. Combined terms must all hold.
  const struct {
    const char* typed;
    bool live;
    bool fl;
  } cases[] = {
      {"", true, true},
      {"missing:plugins", true, false},
      {"missing:samples", false, true},
      {"missing:any", true, true},
      {"bpm:124", true, false},
      {"bpm:123.6", true, false},  // shown as 124
      {"bpm:120-128", true, false},
      {"bpm:139-141", false, true},  // the project file's tempo when the table has none
      {"key:am", true, false},
      {"key:\"F# minor\"", false, true},
      {"daw:ableton", true, false},
      {"daw:\"fl studio\"", false, true},
      {"daw:fl", false, true},
      {"version:11", true, false},
      {"version:11.3", true, false},
      {"version:1", false, false},
      {"version:20.8", false, true},
      {"version:studio", false, true},
      {"daw:ableton bpm:124 key:Am missing:plugins", true, false},
      {"daw:ableton missing:samples", false, false},
  };
  for (const auto& c : cases) {
    const SearchMatcher matcher(parse_search_query(c.typed));
    EXPECT_EQ(matcher.matches(live), c.live) << c.typed;
    EXPECT_EQ(matcher.matches(fl), c.fl) << c.typed;
  }
  // Plugin terms keep their order, so index 0 is serum and index 1 is ПРО; the Cyrillic term
  // matches regardless of letter case.
  const SearchMatcher plugins(parse_search_query("plugin:serum plugin:ПРО"));
  EXPECT_TRUE(plugins.plugin_term_matches(0, "Serum (x64)"));
  EXPECT_FALSE(plugins.plugin_term_matches(0, "Sylenth1"));
  EXPECT_TRUE(plugins.plugin_term_matches(1, "про-эквалайзер"));
}

}  // namespace
}  // namespace tracknook
