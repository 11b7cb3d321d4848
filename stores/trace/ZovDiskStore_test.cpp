// The Zov store's model: header words and named attributes, the sample rate
// of TRACE, the type check against the definitions, the keys, the word
// names, the guards, the attribute sets, the properties of "ZOVDISKSTORE",
// and closing.
#include "stores/trace/ZovDiskStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/AttributeMatch.h"
#include "naming/StoreDescription.h"
#include "stores/trace/testing/ZovStoreFixture.h"
#include "utility/DataType.h"

namespace {

using zovtest::Layout;

class ZovDiskStoreTest : public ZovStoreFixture {
 protected:
  // A tape image of 5 traces of 10 IEEE samples whose first header has the given words.
  std::string image(std::vector<std::pair<int, int32_t>> const& words = {}) {
    // Sample j of trace t is the float t + j, and the given words are set in the header of every
    // trace, numbered from 1.
    Layout l;
    l.traces = zovtest::traces(5, 10, 5, [](int t, int j) { return zovtest::floatBits(static_cast<float>(t + j)); });
    for (auto& t : l.traces)
      for (auto const& w : words) t.header[static_cast<size_t>(w.first - 1)] = w.second;
    // The layout is written as a tape image named line.dat in the fixture's directory, and its
    // path is returned.
    return file("line.dat", zovtest::tapeImage(l));
  }
};

TEST_F(ZovDiskStoreTest, HeaderWordsNamedAttributesAndKeys) {
  ZovDiskStore store;
  // line7.cst holds 3 traces of 10 samples, and the store's name and attribute set are taken from
  // the file name without its extension.
  store.open(hFilename(traceFile("line7.cst", 7, 3, 10).c_str()));
  std::list<Attribute> const list = store.getAttributeList();
  // 73 attributes are the 64 header words plus the nine named attributes that follow them, TRACE
  // last.
  ASSERT_EQ(list.size(), 73u);
  std::vector<std::string> const names = elementNames(list);
  EXPECT_EQ(names[0], "WORD01");
  EXPECT_EQ(names[63], "WORD64");
  EXPECT_EQ(std::vector<std::string>(names.begin() + 64, names.end()),
            (std::vector<std::string>{"CMP", "SHOT.UNIQUE.ID", "CHANNEL", "INLINE", "CROSSLINE", "CMP.X", "CMP.Y",
                                      "OFFSET", "TRACE"}));
  for (Attribute const& a : list) {
    std::string const name = testText(a.getName());
    if (name.compare(0, 4, "WORD") == 0) {
      // Every header word is a blank-class int32 of length 1, except WORD14, which is a float.
      EXPECT_EQ(a.getDataType(), name == "WORD14" ? hFLOAT32 : hINT32) << name;
      EXPECT_TRUE(a.getClass().isBlank()) << name;
      EXPECT_EQ(a.getLength(), 1);
    }
  }
  EXPECT_EQ(store.getAttribute("SHOT.UNIQUE.ID").getDataType(), hINT64);
  EXPECT_EQ(store.getAttribute("CMP.Y").getDataType(), hFLOAT64);
  Attribute const trace = store.getAttribute("TRACE");
  EXPECT_EQ(trace.getDataType(), hFLOAT32);
  EXPECT_EQ(trace.getLength(), 10);
  // The file's 4000 microseconds come back as the sample rate 4.0.
  EXPECT_EQ(trace.getSampleRate(), 4.0);  // 4000 microseconds
  EXPECT_EQ(store.getLength(), 10);
  EXPECT_EQ(store.getNAttributes(), 73u);
  EXPECT_EQ(elementNames(store.getKeyList()), std::vector<std::string>{"CMP"});
  KeyList keys;
  store.getKeyList(keys);
  EXPECT_EQ(keys.getNKeys(), 1u);
  EXPECT_EQ(testText(store.getClass()), "seismic");
  EXPECT_EQ(testText(store.getSubClass()), "zovdisk");
  EXPECT_EQ(store.getVersion(), 1);
  EXPECT_EQ(testText(store.getName()), "line7");
  EXPECT_EQ(testText(store.getAttributeSetName()), "line7");
  EXPECT_EQ(testText(store.getPrimaryAttributeSetName()), "line7");
  EXPECT_EQ(store.getAttributeSetList(), std::list<hLCString>{hLCString("line7")});
  // Whatever the list held before, getAttributeSetList leaves only the store's one set, line7.
  std::list<hLCString> sets{hLCString("other"), hLCString("more")};
  store.getAttributeSetList(sets);
  EXPECT_EQ(sets, std::list<hLCString>{hLCString("line7")});
  // A blank set name and the store's own set are both accepted; any other name is refused.
  store.openAttributeSet(hLCString(""));
  store.openAttributeSet(hLCString("line7"));
  expectUtlExcept([&] { store.openAttributeSet(hLCString("other")); },
                  "File '" + directory.file("line7.cst") + "' does not have AttributeSet named 'other'.",
                  "ZovDiskStore::openAttributeSet");
  expectUtlExcept([&] { store.getAttribute("FOLD"); },
                  "Attribute FOLD does not exist in file " + directory.file("line7.cst") + ".",
                  "ZovDiskStore::myGetAttribute");
  // The lookup ignores case, so "trace" finds TRACE.
  EXPECT_TRUE(store.hasAttribute("trace"));
  EXPECT_FALSE(store.hasAttribute("FOLD"));
  EXPECT_FALSE(store.isCreating());
}

TEST_F(ZovDiskStoreTest, AttributesByClass) {
  ZovDiskStore store;
  store.open(hFilename(image().c_str()));
  std::list<Attribute> const withBlank = store.getAttributeList(hUCString("CMP"), AttributeMatch::CLASS_OR_BLANK);
  // Class-or-blank with CMP gives 65 attributes, the 64 blank-class words plus CMP, which comes
  // last; an exact class match gives CMP alone.
  ASSERT_EQ(withBlank.size(), 65u);
  EXPECT_EQ(testText(withBlank.back().getName()), "CMP");
  EXPECT_EQ(elementNames(store.getAttributeList(hUCString("CMP"), AttributeMatch::EXACT_CLASS)),
            std::vector<std::string>{"CMP"});
  EXPECT_TRUE(store.getAttributeList(hUCString("NONE"), AttributeMatch::EXACT_CLASS).empty());
}

TEST_F(ZovDiskStoreTest, SampleRateOfTraceFromTheFirstHeader) {
  struct Case {
    int32_t word09;
    double rate;
  };
  // 500 and 0 pass through unchanged, while 501 and 4000 are taken as microseconds and divided by
  // 1000.
  for (Case c : {Case{500, 500.0}, Case{501, 0.501}, Case{4000, 4.0}, Case{0, 0.0}}) {
    ZovDiskStore store;
    store.open(hFilename(image({{9, c.word09}}).c_str()));
    EXPECT_EQ(store.getAttribute("TRACE").getSampleRate(), c.rate) << c.word09;
    store.close();
  }
}

TEST_F(ZovDiskStoreTest, DerivedAttributesFollowTheirWords) {
  ZovDiskStore store;
  store.open(hFilename(image({{2, 0x7FFF1234}, {4, 0x12345}, {17, -2}, {19, 1}, {20, -250}, {43, 1000001},
                              {44, -7}, {14, static_cast<int32_t>(zovtest::floatBits(2.5f))}})
                           .c_str()));
  // CMP keeps only the low 16 bits of WORD04 (0x12345 gives 0x2345) while CROSSLINE keeps the
  // whole word.
  EXPECT_EQ(ints(store, "CMP", 1, 1), std::vector<int>{0x2345});
  EXPECT_EQ(ints(store, "CROSSLINE", 1, 1), std::vector<int>{0x12345});
  EXPECT_EQ(ints(store, "INLINE", 1, 1), std::vector<int>{1});
  // WORD17 of -2 comes back as 0xFFFE, its low 16 bits read as unsigned.
  EXPECT_EQ(ints(store, "CHANNEL", 1, 1), std::vector<int>{0xFFFE});
  EXPECT_EQ(ints(store, "word05", 1, 1), std::vector<int>{0});
  Attribute shot = store.getAttribute("SHOT.UNIQUE.ID");
  store.read(shot, 1, 1);
  // SHOT.UNIQUE.ID is read from the low 16 bits of WORD02: 0x7FFF1234 gives 0x1234.
  EXPECT_EQ(shot.getInt64Pointer(1)[0], 0x1234);
  for (auto const& c : {std::pair<char const*, double>{"OFFSET", -250.0}, {"CMP.X", 1000001.0}, {"CMP.Y", -7.0}}) {
    Attribute a = store.getAttribute(c.first);
    store.read(a, 1, 1);
    EXPECT_EQ(a.getFloat64Pointer(1)[0], c.second) << c.first;
  }
  Attribute w14 = store.getAttribute("WORD14");
  store.read(w14, 1, 1);
  EXPECT_EQ(w14.getFloat32Pointer(1)[0], 2.5f);
  store.close();
  store.open(hFilename(image({{4, 0x12345}, {19, 0}}).c_str()));
  // With WORD19 at 0, CMP comes back as the low 16 bits minus 65536, here -65536 + 0x2345.
  EXPECT_EQ(ints(store, "CMP", 1, 1), std::vector<int>{-65536 + 0x2345});
}

TEST_F(ZovDiskStoreTest, ADefinitionOfAnotherTypeMakesOpeningFatal) {
  // A definition of CMP.X as int32 contradicts the store's float64, and opening the file is
  // refused.
  zovtest::defineAttributes("CMP.X", hINT32);
  ZovDiskStore store;
  expectUtlExcept([&] { store.open(hFilename(image().c_str())); },
                  "Expected the datatype of CMP.X to be " + testText(hUtl::dataTypeName(hFLOAT64)) + ", not " +
                      testText(hUtl::dataTypeName(hINT32)) + "!",
                  "ZovDiskStore::myGetAttributeDefinition");
}

TEST_F(ZovDiskStoreTest, WordNames) {
  struct Case {
    char const* name;
    bool word;
    int index;
  };
  // Names are matched without regard to case and need exactly two digits: "WORD5" and "WORD014"
  // are not words, and the index is set to -1.
  for (Case c : {Case{"WORD01", true, 0}, Case{"word05", true, 4}, Case{"Word64", true, 63}, Case{"WORD5", false, -1},
                 Case{"WORD014", false, -1}, Case{"CMP", false, -1}}) {
    int index = 99;
    EXPECT_EQ(ZovDiskStore::myGetWord(hUCString(c.name), index), c.word) << c.name;
    EXPECT_EQ(index, c.index) << c.name;
  }
  // Names that are shaped as words but fall outside 1 to 64 raise; non-numeric digits are reported
  // as index 0.
  for (auto const& c : {std::pair<char const*, int>{"WORD00", 0}, {"WORD65", 65}, {"WORD-1", 0}, {"WORDab", 0}}) {
    int index = 0;
    expectUtlExcept([&] { ZovDiskStore::myGetWord(hUCString(c.first), index); },
                    "Word index " + std::to_string(c.second) + " out of range for attribute " + testText(hUCString(c.first)) + "!",
                    "ZovDiskStore::myGetWord");
  }
}

TEST_F(ZovDiskStoreTest, GuardsOfAnUnopenedStore) {
  ZovDiskStore store;
  Attribute a("WORD01", "", hINT32, 1, 0.0, 0.0);
  KeyList keys;
  std::list<Attribute> attributes;
  std::list<hLCString> sets;
  std::string const opened = "A Zov fisk file has not been opened yet!";
  std::string const created = "A Zov fisk file has not created yet!";
  struct Case {
    std::string origin, text;
    std::function<void()> call;
  };
  std::vector<Case> const cases = {
      {"getLength", opened, [&] { store.getLength(); }},
      {"getNInstances", opened, [&] { store.getNInstances(); }},
      {"getName", opened, [&] { store.getName(); }},
      {"getKeyList", opened, [&] { store.getKeyList(); }},
      {"getKeyList(kl)", opened, [&] { store.getKeyList(keys); }},
      {"getNAttributes", opened, [&] { store.getNAttributes(); }},
      {"getAttribute", opened, [&] { store.getAttribute("WORD01"); }},
      {"getAttributeList", opened, [&] { store.getAttributeList(); }},
      {"getAttributeList", opened, [&] { store.getAttributeList(attributes); }},
      {"getAttributeList", opened,
       [&] { store.getAttributeList(hUCString(""), AttributeMatch::CLASS_OR_BLANK); }},
      {"openAttributeSet", opened, [&] { store.openAttributeSet(hLCString("")); }},
      {"getAttributeSetList", opened, [&] { store.getAttributeSetList(); }},
      {"getAttributeSetList(alist)", opened, [&] { store.getAttributeSetList(sets); }},
      {"hasAttribute", opened, [&] { store.hasAttribute("WORD01"); }},
      {"read(range)", opened, [&] { store.read(a, 1, 1); }},
      {"read(list)", opened, [&] { store.read(a, std::vector<unsigned>{1}); }},
      {"addInstances", created, [&] { store.addInstances(1); }},
      {"createAttributeSet", created, [&] { store.createAttributeSet(hLCString(""), keys); }},
      {"updateAttributeSet", created, [&] { store.updateAttributeSet(hLCString("")); }},
      {"create(name,class,subclass,keys,options)", "Method not supported yet!",
       [&] { store.create(hLCString("x"), hLCString("seismic"), hLCString(""), keys, nullptr); }},
      {"write(ilist)", "Method not supported yet!", [&] { store.write(a, std::vector<unsigned>{2, 1}); }},
      {"write(groups)", "Method not supported yet!", [&] { store.write(a, a, 1, 1); }},
      {"write(keys)", "Method not supported yet!", [&] { store.write(a, keys); }},
  };
  // Each case's origin completes the method name expected in the exception, so a case checks both
  // the guard and the method that raised it.
  for (Case const& c : cases) expectUtlExcept(c.call, c.text, "ZovDiskStore::" + c.origin);
  EXPECT_FALSE(store.isOpen());
  // Only isOpen, getAttributeSetName and close answer on an unopened store without raising.
  EXPECT_TRUE(store.getAttributeSetName().isBlank());
  store.close();  // nothing to close
}

TEST_F(ZovDiskStoreTest, DescriptionsMustNameAFlatFile) {
  ZovDiskStore store;
  StoreDescription const notFlat;
  // A default StoreDescription names no flat file and is refused by both open and create.
  expectUtlExcept([&] { store.open(notFlat); }, "StoreDescription must contain a flat file.",
                  "ZovDiskStore::open(StoreDescription)");
  expectUtlExcept([&] { store.create(notFlat); }, "StoreDescription must contain a flat file.",
                  "ZovDiskStore::create");
  store.open(StoreDescription(hFilename(image().c_str())));
  EXPECT_EQ(store.getNInstances(), 5u);
}

TEST_F(ZovDiskStoreTest, SubclassFromTheProperty) {
  std::vector<std::string> log;
  MessageHandling recording(MessageHandling::optionException, new MessageRecorder(log));
  ::setenv("SP_ZOVDISKSTORE_SUBCLASS", "tapes", 1);
  ZovDiskStore store;
  // The subclass is taken from the property once: after the property changes the store still
  // answers "tapes", and the override is logged only once.
  EXPECT_EQ(testText(store.getSubClass()), "tapes");
  ::setenv("SP_ZOVDISKSTORE_SUBCLASS", "other", 1);
  EXPECT_EQ(testText(store.getSubClass()), "tapes");
  EXPECT_EQ(log, std::vector<std::string>{"INFO:ZovDiskStore::getSubClass:Overriding subclass from 'zovdisk' to 'tapes'"});
  ::unsetenv("SP_ZOVDISKSTORE_SUBCLASS");
}

TEST_F(ZovDiskStoreTest, DebugPrintsTheLayout) {
  ::setenv("SP_ZOVDISKSTORE_DEBUG", "true", 1);
  std::string const path = image({{9, 4000}});
  // Standard output is captured around the opening of the file and the read of record 2, and the
  // debug lines are then searched for in it.
  testing::internal::CaptureStdout();
  ZovDiskStore store;
  store.open(hFilename(path.c_str()));
  Attribute a = store.getAttribute("WORD01");
  store.read(a, 2, 2);
  std::string const out = capturedStdout();
  ::unsetenv("SP_ZOVDISKSTORE_DEBUG");
  for (char const* line : {"Opening '", "ZovDiskStore::Record::validateHeader - ff=-1 df=5 numSamplesPerTrace=10",
                           "additionalBytes=0", "Data Format        : 5", "Sample Rate        : 4.000000",
                           "myGetBytePositionOfInstance 2 = ", "Allocating 296"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST_F(ZovDiskStoreTest, BlockingFactorOfTraceFiles) {
  std::vector<std::string> log;
  MessageHandling recording(MessageHandling::optionException, new MessageRecorder(log));
  ::setenv("SP_ZOVDISKSTORE_BLOCKINGFACTOR", "5", 1);
  std::string const path = traceFile("bf.cst", 7, 12, 10);
  ZovDiskStore store;
  store.open(hFilename(path.c_str()));
  EXPECT_EQ(log, std::vector<std::string>{"INFO:ZovDiskStore::open:Setting blocking factor to 5."});
  // Twelve records do not fill whole blocks of 5, and reading all of them still reaches the last
  // one.
  EXPECT_EQ(ints(store, "WORD01", 1, 12).back(), 12);
  ::unsetenv("SP_ZOVDISKSTORE_BLOCKINGFACTOR");
}

TEST_F(ZovDiskStoreTest, AutomaticIndexGenerationKeepsTheLastValueOfTheProperty) {
  std::vector<std::string> log;
  MessageHandling recording(MessageHandling::optionException, new MessageRecorder(log));
  ::setenv("SP_ZOVDISKSTORE_AUTOGENERATEINDEX", "true", 1);
  ZovDiskStore store;
  store.open(hFilename(image().c_str()));
  // Once read, the setting stays: after the property is unset, myAutoGenerateIndex still answers
  // true.
  EXPECT_TRUE(ZovDiskStore::myAutoGenerateIndex());
  ::unsetenv("SP_ZOVDISKSTORE_AUTOGENERATEINDEX");
  EXPECT_TRUE(ZovDiskStore::myAutoGenerateIndex());  // the last value stays
  EXPECT_EQ(log, std::vector<std::string>{});
  EXPECT_EQ(store.getNInstances(), 5u);
  // With automatic generation on, the opened store has an index file, and nothing is logged.
  EXPECT_TRUE(store.hasIndexFile());
  store.close();
}

TEST_F(ZovDiskStoreTest, CloseLeavesTheStoreUnopenedAndReopens) {
  std::string const path = traceFile("c.cst", 7, 4, 10);
  ZovDiskStore store;
  store.open(hFilename(path.c_str()));
  EXPECT_TRUE(store.isOpen());
  store.close();
  EXPECT_FALSE(store.isOpen());
  // After close the store refuses queries just as an unopened store does, and opening again gives
  // the file's counts.
  expectUtlExcept([&] { store.getNInstances(); }, "A Zov fisk file has not been opened yet!",
                  "ZovDiskStore::getNInstances");
  store.open(hFilename(path.c_str()));
  EXPECT_EQ(store.getNInstances(), 4u);
  store.close();
}

}  // namespace
