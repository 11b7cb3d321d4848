/*
 * Exercises DataTranslator on its own: the descriptions of both sides, the shape test behind the
 * two compatibility checks, and the choice between a shared stored description and a renamed copy.
 * It also covers the three conversion forms. Translators are built from converter chain
 * specifications, and cdpTranslator is the usual Int32/Float64 pair. The cases check what each
 * form does to its source (copied, emptied, or buffer and data handler moved), that a source
 * without instances never reaches the converter, that an original-data converter restores a
 * recorded type, and that a failure leaves the source's values unchanged.
 */
#include "naming/DataTranslator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/AttributeDataHandler.h"
#include "model/BuildConverter.h"
#include "model/testing/AttributeTestSupport.h"
#include "utility/MessageHandling.h"
#include "utility/testing/TestSupport.h"

namespace {

// Copies exactly length() characters, so the comparison sees the whole string.
std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

// Gives an Int32 variable-length attribute the lengths and the values in order.
void fillVariable(Attribute& a, std::vector<int> const& lengths, std::vector<int> const& values) {
  // With no values given, copyData sizes the instances from the lengths alone. The values are
  // written afterwards through the Int32 pointer, so there must be as many values as the lengths
  // add up to: 2 + 0 + 3 = 5 in the variable-length case.
  a.copyData(static_cast<unsigned int>(lengths.size()), nullptr, lengths.data());
  int* p = a.getInt32Pointer(1);
  for (std::size_t k = 0; k < values.size(); ++k) p[k] = values[k];
}

// The empty specification serves as the no-converter case below, where the first conversion fails
// in hHandle::get().
hHandle<DataConverterI> chain(char const* specification) { return BuildConverter::createConverter(specification); }

// Hesk CDP (Int32) <-> Capi CDP_NO (Float64), both scalars of class CDP.
DataTranslator cdpTranslator() {
  // The arguments are, in order, the Capi description, the to-Hesk chain, the to-Capi chain and
  // the Hesk description. So int32() turns values toward the Hesk side and float64() toward the
  // Capi side.
  return DataTranslator(Attribute("CDP_NO", "CDP", hFLOAT64, 1, 0.0, 0.0), chain("int32()"), chain("float64()"),
                        Attribute("CDP", "CDP", hINT32, 1, 0.0, 0.0));
}

// Passes its input through and counts its calls.
class CountingConverter : public DataConverterI {
 public:
  // Built with an empty specification string.
  CountingConverter() : DataConverterI("") {}
  DataType getOutputDT() const override { return hNOTYPE; }
  DataPtr convertData(DataPtr& in) const override {
    ++calls;
    return DataPtr(in);
  }
  DataPtr convertData(DataPtr const& in) const override {
    ++calls;
    return DataPtr(in);
  }
  // Must be mutable because convertData is const.
  mutable int calls = 0;
};

// Int32 values owned by the object behind a data handler.
struct OwnedInts : AttributeDataHandler {
  // The buffer 7, -8, 9 lives exactly as long as this handler object. deleted lets a case see
  // whether the object has been destroyed.
  explicit OwnedInts(bool* deleted) : values(new int[3]{7, -8, 9}), deleted(deleted) {}
  ~OwnedInts() override {
    delete[] values;
    *deleted = true;
  }
  int* values;
  bool* deleted;
};

class DataTranslatorTest : public QuietTest {};

// getHeskName and getAttributeClass both read the Hesk description, one its name and the other its
// class.
TEST_F(DataTranslatorTest, DescribesBothSides) {
  DataTranslator t = cdpTranslator();
  EXPECT_EQ(t.getCapiType(), hFLOAT64);
  EXPECT_EQ(t.getHeskType(), hINT32);
  EXPECT_EQ(str(t.getCapiName()), "CDP_NO");
  EXPECT_EQ(str(t.getHeskName()), "CDP");
  EXPECT_EQ(str(t.getAttributeClass()), "CDP");
}

// Only variable length and vector are compared, never type or name. A length of 1 with a non-zero
// sample rate counts as a vector, so that attribute matches neither side.
TEST_F(DataTranslatorTest, CompatibilityLooksOnlyAtVariableLengthAndVector) {
  // Capi side variable-length, Hesk side a fixed-length scalar.
  DataTranslator t(Attribute("SEQ_C", "SEQ", hINT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0), chain("null()"),
                   chain("null()"), Attribute("SEQ", "SEQ", hINT32, 1, 0.0, 0.0));
  struct Case {
    char const* what;
    Attribute attribute;
    bool capi;
    bool hesk;
  } const cases[] = {
      {"scalar of another type and name", Attribute("ANY", "", hFLOAT64, 1, 0.0, 0.0), false, true},
      {"variable length of another type", Attribute("ANY", "X", hINT16, Attribute::VARIABLE_LENGTH, 0.0, 0.0),
       true, false},
      {"fixed-length vector", Attribute("ANY", "", hINT32, 5, 0.0, 0.0), false, false},
      {"length 1 with a sample rate is a vector", Attribute("ANY", "", hINT32, 1, 2.0, 0.0), false, false},
      {"variable length with a sample rate", Attribute("ANY", "", hINT32, Attribute::VARIABLE_LENGTH, 2.0, 0.0),
       false, false},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(t.isCapiCompatible(c.attribute), c.capi) << c.what;
    EXPECT_EQ(t.isHeskCompatible(c.attribute), c.hesk) << c.what;
  }
}

TEST_F(DataTranslatorTest, DescriptionOfTheTargetSide) {
  DataTranslator t = cdpTranslator();
  // The stored descriptions themselves, shared.
  hHandle<Attribute> capi = t.getCapiAttribute(nullptr);
  EXPECT_EQ(capi.get(), t.getCapiAttribute(nullptr).get());
  EXPECT_EQ(t.getHeskAttribute(nullptr).get(), t.getHeskAttribute(nullptr).get());
  // The name comparison goes by ID: the lower-case cdp still matches the Hesk class CDP and gets
  // the shared Capi description.
  Attribute heskKey("cdp", "", hINT32, 1, 0.0, 0.0);
  EXPECT_EQ(t.getCapiAttribute(&heskKey).get(), capi.get());
  Attribute capiKey("CDP_NO", "", hINT32, 1, 0.0, 0.0);
  EXPECT_EQ(t.getHeskAttribute(&capiKey).get(), t.getHeskAttribute(nullptr).get());

  // Another name: a copy of the other side's description with that name.
  Attribute other("CDP2", "CDP", hINT16, 1, 0.0, 0.0);
  // The copy takes the name CDP2 but keeps the Capi side's Float64 type and class CDP, not the
  // attribute's Int16. The stored description keeps CDP_NO.
  hHandle<Attribute> renamed = t.getCapiAttribute(&other);
  EXPECT_NE(renamed.get(), capi.get());
  EXPECT_EQ(str(renamed->getName()), "CDP2");
  EXPECT_EQ(str(renamed->getClass()), "CDP");
  EXPECT_EQ(renamed->getDataType(), hFLOAT64);
  EXPECT_EQ(str(capi->getName()), "CDP_NO");
  hHandle<Attribute> heskRenamed = t.getHeskAttribute(&other);
  EXPECT_EQ(str(heskRenamed->getName()), "CDP2");
  EXPECT_EQ(heskRenamed->getDataType(), hINT32);
}

TEST_F(DataTranslatorTest, ConstConvertToCapiCopiesTheValues) {
  DataTranslator t = cdpTranslator();
  Attribute source = scalars("CDP", "CDP", hINT32, {1, 2, -3});
  source.setFirstTime(5.0);
  hHandle<Attribute> result = t.convertToCapi(static_cast<Attribute const&>(source));
  EXPECT_EQ(str(result->getName()), "CDP_NO");
  EXPECT_EQ(str(result->getClass()), "CDP");
  EXPECT_EQ(result->getDataType(), hFLOAT64);
  EXPECT_EQ(result->getFirstTime(), 5.0);
  EXPECT_EQ(attributeValues(*result), (std::vector<double>{1, 2, -3}));
  EXPECT_EQ(attributeValues(source), (std::vector<double>{1, 2, -3}));
}

TEST_F(DataTranslatorTest, ConvertingFormsTakeTheValuesOver) {
  DataTranslator t = cdpTranslator();
  Attribute hesk = scalars("CDP", "CDP", hINT32, {1, 2, -3});
  hHandle<Attribute> capi = t.convertToCapi(hesk);
  EXPECT_EQ(hesk.getNInstances(), 0u);
  EXPECT_EQ(str(capi->getName()), "CDP_NO");
  EXPECT_EQ(attributeValues(*capi), (std::vector<double>{1, 2, -3}));

  // int32() turns the Float64 values 1.4 and -2.6 into the Int32 values 1 and -3.
  Attribute back = scalars("CDP_NO", "", hFLOAT64, {1.4, -2.6});
  hHandle<Attribute> result = t.convertToHesk(back);
  EXPECT_EQ(back.getNInstances(), 0u);
  EXPECT_EQ(str(result->getName()), "CDP");
  EXPECT_EQ(result->getDataType(), hINT32);
  EXPECT_EQ(attributeValues(*result), (std::vector<double>{1, -3}));
}

// CDP2 is reached through class CDP, so it keeps its own name but takes the Capi type Float64.
TEST_F(DataTranslatorTest, AnAttributeOfAnotherNameKeepsItsName) {
  DataTranslator t = cdpTranslator();
  Attribute source = scalars("CDP2", "CDP", hINT32, {4});
  hHandle<Attribute> result = t.convertToCapi(source);
  EXPECT_EQ(str(result->getName()), "CDP2");
  EXPECT_EQ(str(result->getClass()), "CDP");
  EXPECT_EQ(result->getDataType(), hFLOAT64);
  EXPECT_EQ(attributeValues(*result), std::vector<double>{4});
}

// Length 500, sample rate 4.0 and first time 100.0 carry over even without instances, and none of
// the three forms calls the converter. After the resize to two instances without a buffer, one
// conversion makes exactly one call.
TEST_F(DataTranslatorTest, ASourceWithoutInstancesGivesItsShapeAndNoCall) {
  CountingConverter* counter = new CountingConverter;
  hHandle<DataConverterI> counting(counter);
  DataTranslator t(Attribute("SAMPLES", "TRACE", hFLOAT32, 0, 0.0, 0.0), counting, counting,
                   Attribute("TRACE", "TRACE", hFLOAT32, 0, 0.0, 0.0));
  Attribute source("TRACE", "TRACE", hFLOAT32, 500, 4.0, 100.0);
  // Form 0 is the const to-Capi form, form 1 the converting to-Capi form and form 2 convertToHesk.
  for (int form = 0; form < 3; ++form) {
    hHandle<Attribute> result = form == 0   ? t.convertToCapi(static_cast<Attribute const&>(source))
                                : form == 1 ? t.convertToCapi(source)
                                            : t.convertToHesk(source);
    EXPECT_EQ(result->getLength(), 500) << form;
    EXPECT_EQ(result->getSampleRate(), 4.0);
    EXPECT_EQ(result->getFirstTime(), 100.0);
    EXPECT_EQ(result->getNInstances(), 0u);
  }
  EXPECT_EQ(counter->calls, 0);
  // With instances the converter is called.
  source.resize(2, nullptr, nullptr, nullptr);
  hHandle<Attribute> result = t.convertToCapi(source);
  EXPECT_EQ(counter->calls, 1);
  EXPECT_EQ(result->getNInstances(), 2u);
}

TEST_F(DataTranslatorTest, AnOriginalDataConverterRestoresTheRecordedType) {
  DataTranslator t(Attribute("AMP_C", "AMP", hFLOAT64, 1, 0.0, 0.0), chain("float32()"),
                   chain("float64()original()"), Attribute("AMP", "AMP", hFLOAT32, 1, 0.0, 0.0));
  for (bool converting : {false, true}) {
    SCOPED_TRACE(converting ? "converting form" : "const form");
    Attribute recorded = scalars("AMP", "AMP", hFLOAT32, {2.9, -2.9});
    recorded.setOriginalDataType(hINT32);
    hHandle<Attribute> restored = converting ? t.convertToCapi(recorded)
                                             : t.convertToCapi(static_cast<Attribute const&>(recorded));
    EXPECT_EQ(str(restored->getName()), "AMP_C");
    EXPECT_EQ(restored->getDataType(), hINT32);
    EXPECT_EQ(attributeValues(*restored), (std::vector<double>{2, -2}));

    Attribute plain = scalars("AMP", "AMP", hFLOAT32, {2.5});
    hHandle<Attribute> result =
        converting ? t.convertToCapi(plain) : t.convertToCapi(static_cast<Attribute const&>(plain));
    EXPECT_EQ(result->getDataType(), hFLOAT64);
    EXPECT_EQ(attributeValues(*result), std::vector<double>{2.5});
  }
}

TEST_F(DataTranslatorTest, ConstConversionGivesValuesOfTheResultsType) {
  // The chain ends in an original-data converter and the source records no
  // original type: the values come in the declared Capi type.
  DataTranslator t(Attribute("AMP_C", "AMP", hFLOAT64, 1, 0.0, 0.0), chain("float32()"), chain("original()"),
                   Attribute("AMP", "AMP", hFLOAT32, 1, 0.0, 0.0));
  Attribute source = scalars("AMP", "AMP", hFLOAT32, {0.5, -1.25});
  // The declared type Float64 is asked of the chain, and 0.5 and -1.25 come through exactly.
  hHandle<Attribute> result = t.convertToCapi(static_cast<Attribute const&>(source));
  EXPECT_EQ(result->getDataType(), hFLOAT64);
  EXPECT_EQ(attributeValues(*result), (std::vector<double>{0.5, -1.25}));
}

// Every failure is tried in all three forms, and each time the source must still read 1, 2
// afterwards. The reason and the reporting method show at which step the failure happened.
TEST_F(DataTranslatorTest, FailedConversionsLeaveTheSourceAsItWas) {
  struct Case {
    char const* what;
    DataTranslator translator;
    Attribute source;
    char const* reason;
    char const* origin;
  };
  Case cases[] = {
      {"chain of another type than the result",
       DataTranslator(Attribute("X_C", "X", hINT32, 1, 0.0, 0.0), chain("float32()"), chain("float32()"),
                      Attribute("X", "X", hINT32, 1, 0.0, 0.0)),
       scalars("X", "X", hINT32, {1, 2}), "The converter gives hFLOAT32 values for Attribute @ of data type hINT32.",
       "DataTranslator::myConvertData"},
      {"converter refusing the input",
       DataTranslator(Attribute("X_C", "X", hINT32, 1, 0.0, 0.0), chain("original()"), chain("original()"),
                      Attribute("X", "X", hINT32, 1, 0.0, 0.0)),
       scalars("X", "X", hINT32, {1, 2}),
       "Unexpected attribute input data type 'hINT32'.  Output data type is 'hINT32'.",
       "OriginalDataConverter::doConvertData"},
      {"no converter",
       DataTranslator(Attribute("X_C", "X", hINT32, 1, 0.0, 0.0), chain(""), chain(""),
                      Attribute("X", "X", hINT32, 1, 0.0, 0.0)),
       scalars("X", "X", hINT32, {1, 2}), "Trying to get a NULL pointer", "hHandle::get()"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int form = 0; form < 3; ++form) {
      UtlExcept e = catchUtlExcept([&] {
        if (form == 0) c.translator.convertToCapi(static_cast<Attribute const&>(c.source));
        if (form == 1) c.translator.convertToCapi(c.source);
        if (form == 2) c.translator.convertToHesk(c.source);
      });
      // @ stands for the name of the result.
      std::string reason = c.reason;
      std::string::size_type at = reason.find('@');
      // The to-Capi forms name their result X_C, after the Capi description. convertToHesk names
      // its result X, after the Hesk description.
      if (at != std::string::npos) reason.replace(at, 1, form == 2 ? "X" : "X_C");
      EXPECT_EQ(str(e.getReason()), reason) << form;
      EXPECT_EQ(str(e.getMethod()), c.origin) << form;
      EXPECT_EQ(attributeValues(c.source), (std::vector<double>{1, 2})) << form;
    }
  }

  // A string attribute is refused before any converter runs, and its text stays in place.
  DataTranslator texts(Attribute("T_C", "T", hSTRING, 1, 0.0, 0.0), chain("null()"), chain("null()"),
                       Attribute("T", "T", hSTRING, 1, 0.0, 0.0));
  Attribute source("T", "T", hSTRING, 1, 0.0, 0.0);
  source.resize(1, nullptr, nullptr, nullptr);
  source.setString(1, "text");
  UtlExcept e = catchUtlExcept([&] { texts.convertToCapi(source); });
  EXPECT_EQ(str(e.getReason()), "Cannot convert the values of Attribute T of data type hSTRING.");
  EXPECT_EQ(str(source.getString(1)), "text");
}

// Lengths of 2, 0 and 3 come through the const form, the converting form and the way back, and the
// const form leaves the source's lengths as they were.
TEST_F(DataTranslatorTest, VariableLengthsComeThroughBothForms) {
  DataTranslator t(Attribute("SEQ_C", "SEQ", hFLOAT64, Attribute::VARIABLE_LENGTH, 0.0, 0.0), chain("int32()"),
                   chain("float64()"), Attribute("SEQ", "SEQ", hINT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0));
  Attribute source("SEQ", "SEQ", hINT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  fillVariable(source, {2, 0, 3}, {1, 2, 3, 4, 5});
  hHandle<Attribute> copied = t.convertToCapi(static_cast<Attribute const&>(source));
  EXPECT_TRUE(copied->isVariableLength());
  EXPECT_EQ(attributeLengths(*copied), (std::vector<int>{2, 0, 3}));
  EXPECT_EQ(attributeValues(*copied), (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_EQ(attributeLengths(source), (std::vector<int>{2, 0, 3}));

  hHandle<Attribute> moved = t.convertToCapi(source);
  EXPECT_EQ(source.getNInstances(), 0u);
  EXPECT_EQ(attributeLengths(*moved), (std::vector<int>{2, 0, 3}));
  hHandle<Attribute> back = t.convertToHesk(*moved);
  EXPECT_EQ(back->getDataType(), hINT32);
  EXPECT_EQ(attributeLengths(*back), (std::vector<int>{2, 0, 3}));
  EXPECT_EQ(attributeValues(*back), (std::vector<double>{1, 2, 3, 4, 5}));
}

// int32() into an Int32 result hands the values back unchanged. The const form still makes its own
// buffer without a handler. The converting form passes the handler's buffer and the handler itself
// to the result, so the handler is referenced twice until the block ends, and the OwnedInts object
// survives.
TEST_F(DataTranslatorTest, AnUnchangedBufferMovesOverWithItsDataHandler) {
  DataTranslator t(Attribute("CDP_NO", "CDP", hINT32, 1, 0.0, 0.0), chain("int32()"), chain("int32()"),
                   Attribute("CDP", "CDP", hINT32, 1, 0.0, 0.0));
  bool deleted = false;
  Attribute::DataHandler handler(new OwnedInts(&deleted));
  int* values = static_cast<OwnedInts*>(handler.get())->values;
  {
    Attribute source("CDP", "CDP", hINT32, 1, 0.0, 0.0);
    source.resize(3, values, nullptr, &handler);

    hHandle<Attribute> copied = t.convertToCapi(static_cast<Attribute const&>(source));
    EXPECT_NE(copied->getPointer(1), static_cast<void*>(values));
    EXPECT_FALSE(copied->hasDataHandler());
    EXPECT_TRUE(source.hasDataHandler());

    hHandle<Attribute> shared = t.convertToCapi(source);
    EXPECT_EQ(shared->getPointer(1), static_cast<void*>(values));
    EXPECT_TRUE(shared->hasDataHandler());
    EXPECT_FALSE(source.hasDataHandler());
    EXPECT_EQ(source.getNInstances(), 0u);
    EXPECT_EQ(handler.getMasterReferenceCount(), 2);
    EXPECT_EQ(attributeValues(*shared), (std::vector<double>{7, -8, 9}));
  }
  EXPECT_EQ(handler.getMasterReferenceCount(), 1);
  EXPECT_FALSE(deleted);

  // Converted values leave the handler's buffer behind.
  DataTranslator toFloat = cdpTranslator();
  {
    Attribute source("CDP", "CDP", hINT32, 1, 0.0, 0.0);
    source.resize(3, values, nullptr, &handler);
    hHandle<Attribute> converted = toFloat.convertToCapi(source);
    EXPECT_FALSE(converted->hasDataHandler());
    EXPECT_EQ(attributeValues(*converted), (std::vector<double>{7, -8, 9}));
    EXPECT_EQ(source.getNInstances(), 0u);
    EXPECT_EQ(handler.getMasterReferenceCount(), 1);
  }
  EXPECT_EQ(values[0], 7);
}

// null() hands the values back unchanged. With no handler, the source's own buffer moves to the
// result and the source is left without instances.
TEST_F(DataTranslatorTest, AnUnchangedOwnBufferMovesOver) {
  DataTranslator t(Attribute("CDP_NO", "CDP", hINT32, 1, 0.0, 0.0), chain("null()"), chain("null()"),
                   Attribute("CDP", "CDP", hINT32, 1, 0.0, 0.0));
  Attribute source = scalars("CDP", "CDP", hINT32, {3, 4});
  void const* buffer = source.getPointer(1);
  hHandle<Attribute> result = t.convertToHesk(source);
  EXPECT_EQ(result->getPointer(1), buffer);
  EXPECT_EQ(source.getNInstances(), 0u);
  EXPECT_EQ(attributeValues(*result), (std::vector<double>{3, 4}));
}

TEST_F(DataTranslatorTest, ACopyHasDescriptionsOfItsOwn) {
  DataTranslator t = cdpTranslator();
  // The copy has descriptions of its own but shares the converters, so it converts just like the
  // original.
  DataTranslator copy(t);
  EXPECT_NE(copy.getCapiAttribute(nullptr).get(), t.getCapiAttribute(nullptr).get());
  EXPECT_NE(copy.getHeskAttribute(nullptr).get(), t.getHeskAttribute(nullptr).get());
  EXPECT_EQ(str(copy.getCapiName()), "CDP_NO");
  Attribute source = scalars("CDP", "CDP", hINT32, {6});
  EXPECT_EQ(attributeValues(*copy.convertToCapi(source)), std::vector<double>{6});
}

}  // namespace
