#ifndef STORES_OFFLOAD_KELVOATTRIBUTETRANSLATOR_H
#define STORES_OFFLOAD_KELVOATTRIBUTETRANSLATOR_H

#include "model/Attribute.h"
#include "utility/hHandle.h"
#include "utility/hString.h"

class AttributeTranslationTable;

// The offload classes' one entry to the attribute translations of the Kelvo
// project type: every operation asks the translation table named "Kelvo"
// (AttributeTranslationTable, loaded from "KelvoAttributeTranslations3.txt"
// in the system files on first use and kept for the process) and adds no
// logic of its own. The Kelvo side is what the offload file stores (the
// table's Capi side); the Hesk side is what callers of the offload stores see.
//
//   hHandle<Attribute> hesk;
//   KelvoAttributeTranslator::convertToHesk(stored, hesk);   // stored gives its values up
//   int code = KelvoConversion::heskToFT(hesk->getDataType());
//
// Failures of loading the table and of the conversions are the table's.
class KelvoAttributeTranslator {
 public:
  // The table translates this Kelvo-side attribute to another Hesk data type.
  static bool isHeskDataChanged(Attribute const& attribute);
  // The table translates this Hesk-side attribute to another Kelvo data type.
  static bool isKelvoDataChanged(Attribute const& attribute);
  // The Hesk (Kelvo) form of the attribute has another name.
  static bool isHeskNameDifferent(Attribute const& attribute);
  static bool isKelvoNameDifferent(Attribute const& attribute);
  // "KelvoAttributeTranslations3.txt"; the table is not loaded for it.
  static hString getFileName();
  // The handle set to the Kelvo form; the non-const argument gives its values
  // up, the const one is copied. Returns the handle.
  static hHandle<Attribute>& convertToKelvo(Attribute& attribute, hHandle<Attribute>& result);
  static hHandle<Attribute>& convertToKelvo(Attribute const& attribute, hHandle<Attribute>& result);
  // The handle set to the Hesk form; the argument gives its values up.
  static hHandle<Attribute>& convertToHesk(Attribute& attribute, hHandle<Attribute>& result);
  // The Hesk form (values taken over).
  static hHandle<Attribute> convertToHesk(Attribute& attribute);
  // The Kelvo form: values copied from a const argument, taken over otherwise.
  static hHandle<Attribute> convertToKelvo(Attribute const& attribute);
  static hHandle<Attribute> convertToKelvo(Attribute& attribute);

 private:
  // The Kelvo translation table, looked up on the first call; a failed
  // look-up is tried again on the next.
  static AttributeTranslationTable* myGetInstance();

  static hString const myKelvoName;
};

#endif
