/*
 * Reads six-word translation entries from a stream and adds one DataTranslator per entry, in
 * order, to the table named by the load argument. For each entry it builds the two converters from
 * the bracketed fields and the Capi attribute from name, type and length; the Hesk attribute is
 * the class's attribute definition. Reading ends at a blank class word, or at end of stream after
 * an entry, and any fatal report ends the load.
 */
#include "naming/LoadAttributeTranslations.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "model/Attribute.h"
#include "model/BuildConverter.h"
#include "naming/AttributeDefinition.h"
#include "naming/AttributeTranslationTable.h"
#include "naming/DataTranslator.h"
#include "utility/DataType.h"
#include "utility/Message.h"
#include "utility/hUCString.h"

namespace {

// Characters in front of the specification in the to-Hesk and to-Capi
// fields ("Hesk(" and "Local("); one closing character follows it.
const int toHeskPrefix = 5;
// Fields are read as whole words, so these widths assume the exact text "Hesk(" and "Local(".
const int toCapiPrefix = 6;

// The converter of a field: the text between the prefix and the closing
// character. A field too short for one character of it is hString::get's
// fatal report.
hHandle<DataConverterI> converterOf(hString field, int prefix) {
  // Stripping first makes the length count only the field's own characters.
  field.strip();
  // The end index is inclusive: "Hesk(int32())" has 13 characters, so get(5, 11) yields "int32()".
  // An empty field gives get(5, -2), which fails.
  return BuildConverter::createConverter(field.get(prefix, field.length() - 2));
}

// Matched exactly and not lower-cased, so "VARIABLE" is a bad length here. A number is rejected if
// strtoll overflows or the value falls outside int.
int lengthOf(hString const& word, hString const& className) {
  if (word == "variable") return Attribute::VARIABLE_LENGTH;
  if (word == "vector") return Attribute::VECTOR_LENGTH;
  if (word.isInteger()) {
    errno = 0;
    long long value = std::strtoll(word.c_str(), nullptr, 10);
    if (errno != ERANGE && value >= INT_MIN && value <= INT_MAX) return static_cast<int>(value);
  }
  // The fatal report raises instead of returning and ends the load; the class appears as written,
  // not upper-cased.
  Message::fatal("LoadAttributeTranslations::load()", 0, "Bad length %s for Attribute class %s.", word.c_str(),
                 className.c_str());
}

}  // namespace

LoadAttributeTranslations::LoadAttributeTranslations() = default;

LoadAttributeTranslations::~LoadAttributeTranslations() = default;

void LoadAttributeTranslations::doLoad(std::istream& in, hString const& tableName) {
  for (;;) {
    hString classWord;
    in >> classWord;
    classWord.strip();
    // A blank class word means no entry is left, whether the stream ended or held only whitespace.
    bool blank = classWord.isBlank();
    if (!blank) {
      hString toHeskField;
      in >> toHeskField;
      hHandle<DataConverterI> toHesk = converterOf(toHeskField, toHeskPrefix);
      hString toCapiField;
      in >> toCapiField;
      hHandle<DataConverterI> toCapi = converterOf(toCapiField, toCapiPrefix);
      hUCString capiName;
      hString typeWord;
      hString lengthWord;
      in >> capiName;
      in >> typeWord;
      in >> lengthWord;
      // The attributes use the upper-cased class, while lengthOf gets the word as written for its
      // message.
      hUCString className(classWord);
      int length = lengthOf(lengthWord, classWord);
      DataType type = hUtl::dataTypeFromName(typeWord);
      Attribute capi(capiName, className, type, length, 0.0, 0.0);
      // Raises if the class has no attribute definition; in that case the translation is not
      // added.
      Attribute hesk = AttributeDefinition::getDefinition(className, 0, 0.0, 0.0);
      hHandle<DataTranslator> translator(new DataTranslator(capi, toHesk, toCapi, hesk));
      AttributeTranslationTable::instance(tableName)->addTranslation(translator);
    }
    // An entry that ends right at end of stream, with no final line end, is added before the loop
    // returns.
    if (in.eof() || blank) return;
  }
}
