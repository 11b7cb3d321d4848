// The attribute set that the attribute-set factory makes for a Kelvo project
// served by the data-server stand-in: the client's set inside the
// translating decorator, which shows it in the vocabulary of the release's
// translation table (TRACE and the keys under their own names, a defined
// name without translation under KELVO.<name>).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/testing/DataServerTestSupport.h"
#include "naming/AttributeSetFactory.h"
#include "naming/TranslatingAttributeSetDecorator.h"

namespace {

using dataservertest::DataServerTest;
using dataservertest::described;

std::vector<std::string> keyNames(KeyList const& keys) {
  std::vector<std::string> names;
  for (KeyList::const_iterator key = keys.beginKey(); key != keys.endKey(); ++key)
    names.push_back(testText(key->getName()));
  return names;
}

// An attribute of the values, each instance length values of the type.
Attribute valued(char const* name, DataType type, int length, std::vector<double> const& values) {
  Attribute a(name, "", type, length, 0.0, 0.0);
  a.resize(static_cast<unsigned int>(values.size() / static_cast<size_t>(length)), nullptr, nullptr, nullptr);
  for (size_t i = 0; i < values.size(); ++i) {
    unsigned int const instance = static_cast<unsigned int>(i / static_cast<size_t>(length)) + 1;
    int const k = static_cast<int>(i % static_cast<size_t>(length));
    if (type == hFLOAT32)
      a.getFloat32Pointer(instance)[k] = float(values[i]);
    else
      a.getInt32Pointer(instance)[k] = int(values[i]);
  }
  return a;
}

class TranslatedClientAttributeSetTest : public DataServerTest {
 protected:
  TranslatedClientAttributeSetTest() {
    ::unsetenv("SP_CAPI_TRANSLATIONS");
    ::unsetenv("SP_CAPI_ATTRIBUTESETDECORATORS");
    // For the client and the stand-in alike.
    myRelease.dir().write("rel/SystemFiles/AttributeDefTable4.txt",
                          "ATTRIBUTESET.SEQUENCE HINT32 1\nTRACE HFLOAT32 vector\nINLINE HINT32 1\n"
                          "CROSSLINE HINT32 1\nOFFSET HFLOAT32 1\n");
    myRelease.dir().write("rel/SystemFiles/KelvoAttributeTranslations3.txt",
                          "TRACE Hesk(float32()) Local(float32()) TRACE HFLOAT32 vector\n"
                          "INLINE Hesk(int32()) Local(int32()) INLINE HINT32 1\n"
                          "CROSSLINE Hesk(int32()) Local(int32()) CROSSLINE HINT32 1\n");
    myProject.assign(project(myCatalog));
  }

  hHandle<AttributeSet> made() const { return AttributeSetFactory::create(myProject); }

  hHandle<ClientProjectCatalog> myCatalog = catalog();
  hHandle<Project> myProject;
};

TEST_F(TranslatedClientAttributeSetTest, AKelvoSetIsReadAndWrittenInTheTablesVocabulary) {
  hHandle<AttributeSet> set = made();
  ASSERT_NE(dynamic_cast<TranslatingAttributeSetDecorator*>(set.get()), nullptr);
  KeyList keys;
  keys.addKey(described("INLINE"));
  keys.addKey(described("CROSSLINE"));
  set->create(hLCString("lines"), hLCString("seismic"), hLCString("3d"), keys, nullptr);
  set->addInstances(4);
  set->addAttribute(described("TRACE", hFLOAT32, 3));
  set->addAttribute(described("KELVO.OFFSET", hFLOAT32));
  set->write(valued("INLINE", hINT32, 1, {1, 1, 2, 2}), 1, 4);
  set->write(valued("CROSSLINE", hINT32, 1, {10, 20, 10, 20}), 1, 4);
  set->write(valued("TRACE", hFLOAT32, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 1, 4);
  Attribute offsets = valued("KELVO.OFFSET", hFLOAT32, 1, {100, 200, 300, 400});
  set->write(offsets, 1, 4);
  EXPECT_EQ(testText(offsets.getName()), "KELVO.OFFSET");
  set->close();

  // Another set of the factory reads it back; the served set itself names
  // the offsets plainly.
  hHandle<AttributeSet> reader = made();
  reader->open(hLCString("lines"), -1, hLCString("seismic"), hLCString("3d"), nullptr);
  EXPECT_EQ(elementNames(reader->getAttributeList()),
            (std::vector<std::string>{"INLINE", "CROSSLINE", "TRACE", "KELVO.OFFSET"}));
  EXPECT_EQ(keyNames(reader->getKeyList()), (std::vector<std::string>{"INLINE", "CROSSLINE"}));
  EXPECT_FALSE(reader->hasAttribute(hUCString("OFFSET")));
  Attribute offset = described("KELVO.OFFSET", hFLOAT32);
  reader->read(offset, 2, 3);
  EXPECT_EQ(testText(offset.getName()), "KELVO.OFFSET");
  EXPECT_EQ(attributeValues(offset), (std::vector<double>{200, 300}));
  Attribute trace = described("TRACE", hFLOAT32);
  reader->read(trace, std::vector<unsigned int>{4});
  EXPECT_EQ(trace.getLength(), 3);
  EXPECT_EQ(attributeValues(trace), (std::vector<double>{10, 11, 12}));
  reader->read(offset, valued("INLINE", hINT32, 1, {2}), 1, 0);
  EXPECT_EQ(attributeValues(offset), (std::vector<double>{300, 400}));

  // A write that the read-only set refuses leaves the caller's name as it was.
  Attribute more = valued("KELVO.OFFSET", hFLOAT32, 1, {1});
  EXPECT_NE(failure([&] { reader->write(more, 1, 1); }), "<nothing raised>");
  EXPECT_EQ(testText(more.getName()), "KELVO.OFFSET");
  reader->close();
}

TEST_F(TranslatedClientAttributeSetTest, WithTranslationsOffTheClientSetIsNotDecorated) {
  ::setenv("SP_CAPI_TRANSLATIONS", "No", 1);
  hHandle<AttributeSet> set = made();
  EXPECT_NE(dynamic_cast<ClientAttributeSet*>(set.get()), nullptr);
}

}  // namespace
