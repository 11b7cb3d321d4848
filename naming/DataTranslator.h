#ifndef NAMING_DATATRANSLATOR_H
#define NAMING_DATATRANSLATOR_H

#include "model/Attribute.h"
#include "model/DataConverterI.h"
#include "utility/DataType.h"
#include "utility/hHandle.h"
#include "utility/hUCString.h"

// One attribute translation between the Capi side (attributes as the
// kernel's own attribute sets hold them) and the Hesk side (as the sibling
// processing system names and types them): a description of each side and a
// converter chain for each direction. It turns an attribute of one side into
// a new attribute of the other: the description comes from the stored
// description of the target side, the values run through the converter of
// that direction.
//
// The keys of the two sides are the class of the Hesk description and the
// name of the Capi description. An attribute that carries the key of its
// side is translated to the other side's stored description; an attribute of
// another name (reached through its class) keeps its own name and takes the
// other side's class, type, length, sample rate and first time.
//
// Made by the translations-file reader, held through hHandle by the
// translation table of its file, never changed after construction. The
// converters may be shared with other translators; setOutputDT is set on
// them immediately before each conversion, so conversions must not overlap.
//
// The values converted must be numbers (hINT16, hINT32, hINT64, hFLOAT32,
// hFLOAT64) and the converter chain must give values of the result's data
// type, else the conversion is a fatal report. The converters read the
// source's values where they are; the source gives them up only once the
// conversion has succeeded, so a failed conversion leaves it unchanged. An
// empty converter fails with the handle's null-access error at its first
// conversion.
class DataTranslator {
 public:
  DataTranslator(Attribute const& capiAttribute, hHandle<DataConverterI> toHeskConverter,
                 hHandle<DataConverterI> toCapiConverter, Attribute const& heskAttribute);
  // New copies of both descriptions; the converters are shared.
  DataTranslator(DataTranslator const& other);
  DataTranslator& operator=(DataTranslator const&) = delete;
  virtual ~DataTranslator();

  // A new Capi-side attribute that takes the source's values over (the source
  // is left without instances), or holds converted copies of them (const).
  // With an original-data converter at the end of the to-Capi chain, a
  // source that records an original data type gives a result of that type.
  virtual hHandle<Attribute> convertToCapi(Attribute& source) const;
  virtual hHandle<Attribute> convertToCapi(Attribute const& source) const;
  // A new Hesk-side attribute that takes the source's values over.
  virtual hHandle<Attribute> convertToHesk(Attribute& source) const;
  // Whether the attribute has the shape (variable length, vector) of the
  // stored description of that side; types, lengths and names do not count.
  virtual bool isHeskCompatible(Attribute const& attribute) const;
  virtual bool isCapiCompatible(Attribute const& attribute) const;

  DataType getCapiType() const;
  DataType getHeskType() const;
  hUCString getCapiName() const;
  hUCString getHeskName() const;
  // The class of the Hesk description.
  hUCString getAttributeClass() const;
  // The description a translation of attribute takes on that side: the
  // stored one itself (shared) for a null pointer or an attribute carrying
  // its side's key, else a copy that takes the attribute's name.
  hHandle<Attribute> getCapiAttribute(Attribute const* attribute) const;
  hHandle<Attribute> getHeskAttribute(Attribute const* attribute) const;

 private:
  // Copy the source's values through the converter into target (const), or
  // move them (the source is left without instances). Both first give the
  // target the source's length, sample rate and first time.
  void myConvertData(Attribute const& source, DataConverterI const& converter, Attribute& target) const;
  void myConvertData(Attribute& source, DataConverterI const& converter, Attribute& target) const;

  hHandle<Attribute> myHeskAttribute;
  hHandle<Attribute> myCapiAttribute;
  hHandle<DataConverterI> myToCapiConverter;
  hHandle<DataConverterI> myToHeskConverter;
};

#endif
