#ifndef STORES_TEXT_TESTING_SHAPEFILETESTSUPPORT_H
#define STORES_TEXT_TESTING_SHAPEFILETESTSUPPORT_H

// Test support (included by tests only): shapefiles made through shapelib's
// own C calls (so odd ring sequences, null records, logical fields and
// damaged records can be laid down exactly), the peer programs of GDAL and
// shapelib run under a time limit, and a release for the store.

#include <shapefil.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "naming/testing/NamingTables.h"
#include "naming/testing/TestSystemFiles.h"
#include "stores/text/ShapefileDiskStore.h"
#include "utility/testing/TestSupport.h"

namespace shapetest {

// One record: vertices (z and m optional), the part starts (empty: one
// part), or a null shape.
struct Shape {
  std::vector<double> x;
  std::vector<double> y;
  std::vector<double> z;
  std::vector<double> m;
  std::vector<int> parts;
  bool null = false;
};

inline Shape null() {
  Shape s;
  s.null = true;
  return s;
}

inline Shape point(double x, double y, double z = 0.0, double m = 0.0) {
  Shape s;
  s.x = {x};
  s.y = {y};
  s.z = {z};
  s.m = {m};
  return s;
}

// A shape of the vertices given as x0, y0, x1, y1, ...
inline Shape vertices(std::vector<double> const& xy, std::vector<int> parts = {}) {
  Shape s;
  for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
    s.x.push_back(xy[i]);
    s.y.push_back(xy[i + 1]);
  }
  s.parts = parts;
  return s;
}

// Writes base.shp and base.shx of the type holding the records, in order.
inline void writeShapes(std::string const& base, int type, std::vector<Shape> const& shapes) {
  SHPHandle h = SHPCreate((base + ".shp").c_str(), type);
  ASSERT_NE(h, nullptr) << base;
  for (Shape const& s : shapes) {
    SHPObject* o;
    if (s.null) {
      o = SHPCreateObject(SHPT_NULL, -1, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    } else {
      std::vector<int> starts = s.parts.empty() ? std::vector<int>{0} : s.parts;
      std::vector<int> kinds(starts.size(), SHPP_RING);
      bool const hasZ = s.z.size() == s.x.size();
      bool const hasM = s.m.size() == s.x.size();
      o = SHPCreateObject(type, -1, static_cast<int>(starts.size()), starts.data(), kinds.data(),
                          static_cast<int>(s.x.size()), s.x.data(), s.y.data(), hasZ ? s.z.data() : nullptr,
                          hasM ? s.m.data() : nullptr);
    }
    ASSERT_GE(SHPWriteObject(h, -1, o), 0);
    SHPDestroyObject(o);
  }
  SHPClose(h);
}

// One DBF field: name, dBASE type letter, width and decimals.
struct Field {
  std::string name;
  char type;
  int width;
  int decimals;
};

// Writes base.dbf with the fields and the rows (texts as stored, written
// as they stand).
inline void writeTable(std::string const& base, std::vector<Field> const& fields,
                       std::vector<std::vector<std::string>> const& rows) {
  DBFHandle h = DBFCreate((base + ".dbf").c_str());
  ASSERT_NE(h, nullptr) << base;
  for (Field const& f : fields) ASSERT_GE(DBFAddNativeFieldType(h, f.name.c_str(), f.type, f.width, f.decimals), 0);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t f = 0; f < rows[r].size(); ++f)
      ASSERT_TRUE(DBFWriteAttributeDirectly(h, static_cast<int>(r), static_cast<int>(f), const_cast<char*>(rows[r][f].c_str())));
  DBFClose(h);
}

inline void writeText(std::string const& path, std::string const& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the peer command line (stdout and stderr to out) under a time
// limit; its exit status.
inline int peer(std::string const& command, std::string const& out) {
  return runBounded(command + " > '" + out + "' 2>&1");
}

// Writes the values (lengths per instance for a variable-length attribute)
// as the store's attribute of that name, whole: first 1 to getNInstances().
inline void writeWhole(ShapefileDiskStore& store, char const* name, std::vector<double> const& values,
                       std::vector<int> const& lengths) {
  Attribute a = store.getAttribute(name);
  if (a.getDataType() == hFLOAT32) {
    std::vector<float> narrow(values.begin(), values.end());
    a.copyData(static_cast<unsigned int>(narrow.size()), narrow.data(), nullptr);
  } else {
    a.copyData(static_cast<unsigned int>(lengths.size()), values.data(), a.isVariableLength() ? lengths.data() : nullptr);
  }
  store.write(a, 1, store.getNInstances());
}

// A release with an empty system-property table, and a working directory;
// the attribute definitions the process keeps are read again from it, and
// again by the next case.
class ShapeRelease : public TestSystemFiles {
 public:
  ShapeRelease() {
    system("SystemPropertyTable2.txt", "");
    NamingTables::resetNaming();
  }
  ~ShapeRelease() { NamingTables::resetNaming(); }
};

}  // namespace shapetest

#endif
