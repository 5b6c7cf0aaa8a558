// The search box's language: free text as before, plus operators that look inside a project:
// plugin:serum, missing:plugins|samples|any, bpm:120-128 or bpm:124, key:"A Min" or key:Am,
// daw:ableton, version:11. Operators combine with each other and the free text (all must hold).
// A word that is not a known operator with a usable value stays free text.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace tracknook {

struct BpmRange {
  double low = 0;
  double high = 0;
  bool operator==(const BpmRange&) const = default;
};

enum class MissingFilter { plugins, samples, any };

struct SearchQuery {
  // What is left once the operators are taken out; the whole typed text when there are none.
  QString text;
  QStringList plugins;  // folded; each must be contained in the name of one of the plugins
  QList<MissingFilter> missing;
  std::optional<BpmRange> bpm;
  QStringList keys;      // the catalogue's notation ("A Min")
  QStringList daws;      // folded; contained in the DAW's key or name
  QStringList versions;  // folded
  bool has_operators() const {
    return !plugins.isEmpty() || !missing.isEmpty() || bpm || !keys.isEmpty() || !daws.isEmpty() ||
           !versions.isEmpty();
  }
  bool operator==(const SearchQuery&) const = default;
};

SearchQuery parse_search_query(const QString& typed);

// The search text that finds the projects using this plugin ("plugin:Serum",
// "plugin:\"Pro-Q 3\"").
QString plugin_search_text(const QString& plugin_name);

// What the operators other than plugin: look at in one project.
struct SearchFacts {
  QString daw_key;
  QString daw_name;
  QString bpm;                         // the BPM cell as stored ("-", "Err" or a tempo)
  std::optional<double> stated_tempo;  // the tempo read from the project file
  QString key_sig;
  QString version;
  int missing_plugins = 0;
  int missing_samples = 0;
};

class SearchMatcher {
 public:
  explicit SearchMatcher(SearchQuery query);
  const SearchQuery& query() const { return query_; }
  // True when the plugin's name satisfies the plugin: term at index.
  bool plugin_term_matches(qsizetype index, const QString& plugin_name) const;
  // The operators other than plugin:; free text is the caller's.
  bool matches(const SearchFacts& facts) const;

 private:
  bool key_matches(const QString& key_sig) const;
  SearchQuery query_;
  mutable QHash<QString, QString> key_notation_;  // stored key -> its notation
};

}  // namespace tracknook
