/*
 * Tests the publisher and the two settings classes through recording subscribers: notification
 * order and deduplication, how a datum text picks its geographic code, and that each setter
 * notifies only on a real change and only after storing it. Recorder logs its name into a shared
 * log; Reader takes a snapshot of the projection's four fields each time it is told.
 */
#include "geometry/CoordinateProjection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Subscribers that log their updates, by name, into one shared log.
struct Recorder : CoordinateProjectionSubscriber {
  Recorder(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
  // Appending the name lets one log show both how often and in which order the subscribers were
  // told.
  void update() override { log.push_back(name); }
  std::string name;
  std::vector<std::string>& log;
};

TEST(CoordinateProjectionPublisher, AttachDetachAndNotifyInAddressOrder) {
  std::vector<std::string> log;
  // Two recorders in one array: the first has the lower address.
  Recorder pair[2] = {{"low", log}, {"high", log}};
  CoordinateProjectionPublisher publisher;
  publisher.notify();  // nobody to tell
  EXPECT_TRUE(log.empty());

  // Attached high, low, high again, then null: the set keeps two, and notify still tells low
  // before high.
  publisher.attach(&pair[1]);
  publisher.attach(&pair[0]);
  publisher.attach(&pair[1]);
  publisher.attach(nullptr);
  publisher.notify();
  EXPECT_EQ(log, (std::vector<std::string>{"low", "high"}));

  log.clear();
  publisher.detach(&pair[0]);
  // Detaching a subscriber that was never attached, or null, changes nothing.
  Recorder stranger("stranger", log);
  publisher.detach(&stranger);
  publisher.detach(nullptr);
  publisher.notify();
  EXPECT_EQ(log, std::vector<std::string>{"high"});
}

// Known names are matched exactly, case and spacing included. After "EPSG:" a leading blank and a
// sign are accepted and the digits end at the first other character. No digits give 0, and too
// large a number gives INT_MAX.
TEST(CoordinateDatum, TheTextSelectsTheGeographicCode) {
  struct Case {
    char const* text;
    int code;
  } const cases[] = {
      {"WGS84", 4326},     {"WGS72", 4322},       {"NAD27", 4267},      {"NAD83", 4269},
      {"EPSG:4230", 4230}, {"EPSG:", 0},          {"EPSG:12ab", 12},    {"EPSG: 4326", 4326},
      {"EPSG:-5", -5},     {"EPSG:4326:x", 4326}, {"EPSG:x", 0},        {"wgs84", 0},
      {"epsg:4326", 0},    {"WGS84 ", 0},         {"EPSG", 0},          {"EPSG:99999999999", 2147483647},
      {"ED50", 0},
  };
  for (auto const& c : cases) {
    // A fresh datum starts with the empty text, so every case's non-empty text is a change and
    // notifies exactly once.
    CoordinateDatum datum;
    std::vector<std::string> log;
    Recorder recorder("r", log);
    datum.attach(&recorder);
    datum.setGeodeticDatum(c.text);
    EXPECT_EQ(datum.getGCSCode(), c.code) << c.text;
    EXPECT_STREQ(datum.getGeodeticDatum().c_str(), c.text);
    EXPECT_EQ(log.size(), 1u) << c.text;  // stored and told, whatever the code
  }
}

TEST(CoordinateDatum, NotifiesOnEveryChangeOfTextOnly) {
  CoordinateDatum datum;
  EXPECT_EQ(datum.getGCSCode(), 0);
  EXPECT_STREQ(datum.getGeodeticDatum().c_str(), "");
  std::vector<std::string> log;
  Recorder recorder("r", log);
  datum.attach(&recorder);

  datum.setGeodeticDatum("");  // the empty text is already there
  EXPECT_TRUE(log.empty());
  datum.setGeodeticDatum("WGS84");
  datum.setGeodeticDatum("WGS84");
  EXPECT_EQ(log.size(), 1u);
  datum.setGeodeticDatum("EPSG:4326");
  EXPECT_EQ(log.size(), 2u);
  datum.setGeodeticDatum("WGS84");  // the code stays 4326, the text changed
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(datum.getGCSCode(), 4326);
  // Clearing the text resets the code to 0 and still counts as a change.
  datum.setGeodeticDatum("");
  EXPECT_EQ(datum.getGCSCode(), 0);
  EXPECT_EQ(log.size(), 4u);
}

// A subscriber that reads the projection when told, to show that the field
// has changed before the notification.
struct Reader : CoordinateProjectionSubscriber {
  explicit Reader(CoordinateProjection const& p) : projection(p) {}
  // Reads the fields at notification time; an entry such as "0/15/N/ft" shows that the new value
  // was stored before update() ran.
  void update() override {
    seen.push_back(std::to_string(projection.getPCSCode()) + "/" + std::to_string(projection.getUTMZone()) + "/" +
                   (projection.isNorthernHemisphere() ? "N" : "S") + "/" + (projection.isFeet() ? "ft" : "m"));
  }
  CoordinateProjection const& projection;
  std::vector<std::string> seen;
};

TEST(CoordinateProjection, SettersNotifyOnlyOnAChangeAndAfterIt) {
  CoordinateProjection projection;
  EXPECT_EQ(projection.getPCSCode(), 0);
  EXPECT_EQ(projection.getUTMZone(), 0);
  EXPECT_TRUE(projection.isNorthernHemisphere());
  EXPECT_FALSE(projection.isFeet());
  Reader reader(projection);
  projection.attach(&reader);

  // Each of these values equals the default checked above, so none of these setters notifies.
  projection.setNorthernHemisphere(true);
  projection.setFeet(false);
  projection.setPCSCode(0);
  projection.setUTMZone(0);
  EXPECT_TRUE(reader.seen.empty());

  // Repeats are swallowed: these seven calls hold four changes, giving four entries, each showing
  // the value just set.
  projection.setFeet(true);
  projection.setFeet(true);
  projection.setUTMZone(15);
  projection.setUTMZone(15);
  projection.setNorthernHemisphere(false);
  projection.setPCSCode(-32615);  // stored unchecked
  projection.setPCSCode(-32615);
  EXPECT_EQ(reader.seen, (std::vector<std::string>{"0/0/N/ft", "0/15/N/ft", "0/15/S/ft", "-32615/15/S/ft"}));

  // A datum change on the projection notifies as well, making the fifth entry.
  projection.setGeodeticDatum("NAD27");  // the projection carries its own datum
  EXPECT_EQ(projection.getGCSCode(), 4267);
  EXPECT_EQ(reader.seen.size(), 5u);
}

}  // namespace
