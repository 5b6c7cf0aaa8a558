#include "audio/project_files/ableton_set.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QXmlStreamReader>
#include <array>

#include "audio/project_files/ableton_xml_feed.h"
#include "audio/project_files/project_file_error.h"

namespace tracknook {
namespace {

bool is_master_track(QStringView name) {
  return name == QLatin1String("MasterTrack") || name == QLatin1String("MainTrack");
}

// Where the reader stands: how deep it is, and the names of the open elements that can lead to
// the master track's tempo (deeper elements are counted, never named).
struct Position {
  std::array<QString, 8> names;
  int depth = 0;

  void enter(QStringView name) {
    // Below the third level only the master track's elements are worth a name.
    if (depth < 3 || (depth < static_cast<int>(names.size()) && is_master_track(names[2])))
      names[depth] = name.toString();
    ++depth;
  }
  // True when the open elements are Ableton/LiveSet/<master>/DeviceChain.../Mixer/Tempo/Manual.
  bool at_tempo_value() const {
    if (depth < 7 || depth > static_cast<int>(names.size())) return false;
    if (names[1] != QLatin1String("LiveSet") || !is_master_track(names[2])) return false;
    if (names[depth - 1] != QLatin1String("Manual") || names[depth - 2] != QLatin1String("Tempo") ||
        names[depth - 3] != QLatin1String("Mixer"))
      return false;
    for (int i = 3; i < depth - 3; ++i)
      if (names[i] != QLatin1String("DeviceChain")) return false;
    return true;
  }
};

double tempo_value(const QXmlStreamReader& xml) {
  if (!xml.attributes().hasAttribute(QLatin1String("Value")))
    throw ProjectFileError("tempo without a value");
  bool ok = false;
  const double value = QLocale::c().toDouble(xml.attributes().value(QLatin1String("Value")), &ok);
  if (!ok) throw ProjectFileError("tempo is not a number");
  return value;
}

}  // namespace

std::optional<double> ableton_tempo(QIODevice& device, std::int64_t max_xml_bytes) {
  XmlFeed feed(device, max_xml_bytes);
  QXmlStreamReader xml;
  Position position;
  for (;;) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::Invalid) {
      if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
        if (feed.feed(xml)) continue;
        throw ProjectFileError("truncated set");
      }
      throw ProjectFileError(xml.errorString().toStdString());
    }
    if (token == QXmlStreamReader::EndDocument) return std::nullopt;
    if (token == QXmlStreamReader::StartElement) {
      const QStringView name = xml.name();
      if (position.depth == 0 && name != QLatin1String("Ableton"))
        throw ProjectFileError("not an Ableton set");
      position.enter(name);
      if (position.at_tempo_value()) return tempo_value(xml);
    } else if (token == QXmlStreamReader::EndElement) {
      // Only the first master track counts; no other tempo further down the set does.
      if (position.depth == 3 && is_master_track(position.names[2])) return std::nullopt;
      --position.depth;
    }
  }
}

std::optional<double> ableton_tempo_from_bytes(QByteArrayView bytes) {
  QByteArray copy = bytes.toByteArray();
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  return ableton_tempo(buffer);
}

std::optional<double> read_ableton_tempo(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ProjectFileError("cannot open: " + file.errorString().toStdString());
  return ableton_tempo(file);
}

}  // namespace tracknook
