#ifndef TAMSU_TAMCLASSNAMESTRANSLATOR_H
#define TAMSU_TAMCLASSNAMESTRANSLATOR_H

// Translation between a store's class and subclass and a Qvd dataset's type
// and domain, both ways, through the class-name table
// "TamClassTranslations.txt", loaded once per process on the first
// translation. Look-ups ignore case and surrounding blanks. Process-wide
// state, unguarded.

#include "utility/hFilename.h"
#include "utility/hLCString.h"
#include "utility/hString.h"
#include "utility/hUCString.h"

class TamClassNamesTranslator {
 public:
  TamClassNamesTranslator() {}
  virtual ~TamClassNamesTranslator() {}

  // The type and domain of a class and subclass; fatal when the table has
  // no entry for them (the results then blank).
  static void convertKelvoHToTam(hLCString const& kelvoClass, hLCString const& kelvoSubClass, hUCString& tamType,
                                 hUCString& tamDomain);
  // The class and subclass of a type and domain; "generic" and "generic"
  // when the table has no entry for them.
  static void convertTamToKelvoH(hUCString const& tamType, hUCString const& tamDomain, hLCString& kelvoClass,
                                 hLCString& kelvoSubClass);
  // Forgets the table; the next translation reads the file again.
  static void dropTable();
  // "TamClassTranslations.txt", without a directory.
  static hFilename getFileName();

 private:
  static void myInit();
};

#endif
