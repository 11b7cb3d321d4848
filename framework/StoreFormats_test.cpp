// The table of flat-file formats holds every format the store components
// serve, filled by their registrations whatever the program references.
#include "framework/StoreFormats.h"

#include <gtest/gtest.h>

#include <set>
#include <string>


namespace {

// Each listed name must lead to a format with an open function, and whether it creates and maps
// attributes must match the case. The upper-case "SEGY" finds its format through the lower-case
// lookup.
TEST(StoreFormats, EveryFormatIsServedWithItsOpenAndCreate) {
  struct Case {
    char const* name;
    bool creates;
    bool mapsAttributes;
  };
  Case const cases[] = {
      {"segy", false, false}, {"sgy", false, false},    {"dsegy", false, false},  {"segd", false, false},
      {"sgd", false, false},  {"dsegd", false, false},  {"zov", true, true},      {"cst", true, true},
      {"dat", true, true},    {"zovcst", true, true},   {"zovdat", true, true},   {"ascii", true, false},
      {"txt", true, false},   {"shapefile", true, false}, {"shp", true, false},   {"fdm", false, false},
      {"offload", false, false}, {"SEGY", false, false},
  };
  StoreFormats const& table = StoreFormats::table();
  for (Case const& c : cases) {
    StoreFormat const* format = table.find(hLCString(c.name));
    ASSERT_NE(format, nullptr) << c.name;
    EXPECT_NE(format->open, nullptr) << c.name;
    EXPECT_EQ(format->create != nullptr, c.creates) << c.name;
    EXPECT_EQ(format->attributeMapping, c.mapsAttributes) << c.name;
  }
  // An unserved name and the empty name find nothing.
  EXPECT_EQ(table.find(hLCString("segz")), nullptr);
  EXPECT_EQ(table.find(hLCString("")), nullptr);

  // Every name and extension belongs to one format only.
  std::set<std::string> names, extensions;
  size_t nameCount = 0, extensionCount = 0;
  // Every name and extension is counted next to the sets of distinct ones; equal sizes mean none
  // appears twice across the formats.
  for (StoreFormat const& format : table.formats()) {
    for (char const* name : format.names) {
      names.insert(hLCString(name).c_str());
      ++nameCount;
    }
    for (StoreFormat::Extension const& e : format.extensions) {
      extensions.insert(e.extension);
      ++extensionCount;
    }
  }
  EXPECT_EQ(names.size(), nameCount);
  // The 17 names are the 17 distinct names of the cases, since "SEGY" lowers to "segy".
  EXPECT_EQ(nameCount, 17u);
  // Extensions are compared as stored, so all of them are stored in lower case.
  EXPECT_EQ(extensions, (std::set<std::string>{"cst", "dat", "dbf", "sgy", "shp", "shx", "zov"}));
  EXPECT_EQ(extensions.size(), extensionCount);
}

TEST(StoreFormats, TheTableIsTheSameForEveryCaller) {
  EXPECT_EQ(&StoreFormats::table(), &StoreFormats::table());
  // Seven formats together serve the 17 names.
  EXPECT_EQ(StoreFormats::table().formats().size(), 7u);
}

}  // namespace
