/*
 * Tests the seismic adapter against an in-memory Qvd server. A dataset built with status and site
 * yields exactly those two properties, with no keys or attributes before or after a load. A
 * changed STATUS that is written back leaves the stored records alone, sends no replace request
 * and is not seen on a fresh read. A dataset without SEIS parameters raises a fatal from doInit
 * whose message names the store.
 */
#include "tamsu/TamSeismicAdapter.h"

#include <gtest/gtest.h>

#include <string>

#include "model/Property.h"
#include "qvd/Qvd.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "tamsu/testing/TamAdapterTest.h"
#include "utility/testing/TestSupport.h"

namespace {

using TamSeismicAdapterTest = TamAdapterTest;

std::string text(PropertyI const& p, char const* name) {
  return p.hasProperty(hUCString(name)) ? p.findProperty(hUCString(name))->getString(1).c_str() : "<none>";
}

TEST_F(TamSeismicAdapterTest, StatusAndSiteBecomePropertiesAndAWriteChangesNothing) {
  server.put("line12", QvdDatasetBuilder::seismic(dictionary(), "v1", "line7", "3D", 1500, 4.0, "FINAL", "OSLO",
                                                  {{10, 100, 0, 0}, {10, 101, 0, 0}}));
  auto adapter = opened<TamSeismicAdapter>("seis,v1,line7,3d");
  EXPECT_EQ(std::string(adapter->getClass().c_str()), "seismic");
  EXPECT_EQ(std::string(adapter->getSubClass().c_str()), "time");
  EXPECT_EQ(properties.getNProperties(), 2u);
  EXPECT_EQ(text(properties, "STATUS"), "FINAL");
  EXPECT_EQ(text(properties, "SITE"), "OSLO");
  EXPECT_TRUE(adapter->getAttributeList().empty());
  EXPECT_EQ(adapter->getKeyList().getNKeys(), 0u);
  loadInto(*adapter);
  EXPECT_TRUE(adapter->getAttributeList().empty());

  // Snapshot of the stored dataset before the write; comparing the table count and records
  // afterwards shows that doWriteAll altered nothing.
  QvdStoredDataset const before = server.get("line12", "SEIS", "v1", "line7");
  properties.removeProperty(hUCString("STATUS"));
  properties.addProperty(Property(hUCString("STATUS"), hString("CHANGED")));
  adapter->writeAll(adapter->getAttributeList(), properties);
  QvdStoredDataset const after = server.get("line12", "SEIS", "v1", "line7");
  ASSERT_EQ(after.tables.size(), before.tables.size());
  EXPECT_EQ(after.tables[0].records, before.tables[0].records);
  EXPECT_EQ(requestCount("replace"), 0);

  // Reopening the project and initialising a fresh adapter reads the dataset again, and it still
  // answers FINAL although CHANGED was written.
  reopenProject();
  PropertyI again;
  auto reread = exposed<TamSeismicAdapter>();
  reread->open("seis,v1,line7,3d");
  reread->init(reread->getKeyList(), reread->getAttributeList(), again);
  EXPECT_EQ(text(again, "STATUS"), "FINAL");
}

TEST_F(TamSeismicAdapterTest, ADatasetWithoutSeismicParametersIsReported) {
  server.put("line12", QvdDatasetBuilder(dictionary(), "SEIS", "v2", "line8").table("SEIS", "2D").column("CDP", {1}));
  Raised const r = quietlyRaisedBy([&] { opened<TamSeismicAdapter>("seis,v2,line8,2d"); });
  EXPECT_EQ(r.method, "TamSeismicAdapter::doInit");
  // rfind at position 0 is a prefix test. Only the start of the reason is compared, because the
  // client's error text follows the result code.
  EXPECT_EQ(r.reason.rfind("The SEIS parameters of SEIS,v2,line8,2D cannot be read.8 %E", 0), 0u) << r.reason;
  EXPECT_EQ(properties.getNProperties(), 0u);
}

}  // namespace
