/*
 * Forwards each translator call to the Kelvo translation table, reached through myGetInstance,
 * which looks the table up by the name "Kelvo" on the first successful call and keeps the pointer.
 * Questions and conversions on the Kelvo side map to the table's Capi operations, those on the
 * Hesk side to its Hesk operations; nothing is added on the way.
 */
#include "stores/offload/KelvoAttributeTranslator.h"

#include "naming/AttributeTranslationTable.h"

hString const KelvoAttributeTranslator::myKelvoName("Kelvo");

AttributeTranslationTable* KelvoAttributeTranslator::myGetInstance() {
  // A look-up that raises leaves the static uninitialised: the next call tries again.
  static AttributeTranslationTable* const table = AttributeTranslationTable::instance(myKelvoName);
  return table;
}

bool KelvoAttributeTranslator::isHeskDataChanged(Attribute const& attribute) {
  return myGetInstance()->isHeskDataChanged(attribute);
}

bool KelvoAttributeTranslator::isKelvoDataChanged(Attribute const& attribute) {
  // Kelvo is the table's Capi side, so every Kelvo question and conversion calls the Capi
  // operation.
  return myGetInstance()->isCapiDataChanged(attribute);
}

bool KelvoAttributeTranslator::isHeskNameDifferent(Attribute const& attribute) {
  return myGetInstance()->isHeskNameDifferent(attribute);
}

bool KelvoAttributeTranslator::isKelvoNameDifferent(Attribute const& attribute) {
  return myGetInstance()->isCapiNameDifferent(attribute);
}

// Only builds the name: it does not go through myGetInstance, so asking for it loads nothing.
hString KelvoAttributeTranslator::getFileName() { return AttributeTranslationTable::buildFileName(myKelvoName); }

// The non-const argument lets the table take its values; the const overload below leaves the
// argument intact.
hHandle<Attribute>& KelvoAttributeTranslator::convertToKelvo(Attribute& attribute, hHandle<Attribute>& result) {
  return myGetInstance()->convertToCapi(attribute, result);
}

hHandle<Attribute>& KelvoAttributeTranslator::convertToKelvo(Attribute const& attribute, hHandle<Attribute>& result) {
  return myGetInstance()->convertToCapi(attribute, result);
}

hHandle<Attribute>& KelvoAttributeTranslator::convertToHesk(Attribute& attribute, hHandle<Attribute>& result) {
  return myGetInstance()->convertToHesk(attribute, result);
}

hHandle<Attribute> KelvoAttributeTranslator::convertToHesk(Attribute& attribute) {
  return myGetInstance()->convertToHesk(attribute);
}

hHandle<Attribute> KelvoAttributeTranslator::convertToKelvo(Attribute const& attribute) {
  return myGetInstance()->convertToCapi(attribute);
}

hHandle<Attribute> KelvoAttributeTranslator::convertToKelvo(Attribute& attribute) {
  return myGetInstance()->convertToCapi(attribute);
}
