#ifndef UTILITY_HINI_H
#define UTILITY_HINI_H

#include <iosfwd>
#include <list>

#include "utility/hLCString.h"
#include "utility/hString.h"

// Configuration in the ini style: "[section]" lines, "key=value" lines and
// comment lines (first non-blank character ';' or '#'), read from a file or
// from a text in memory.
//
// Section and key names are case-insensitive (kept lower case). Within a
// section the first occurrence of a key wins; a section that occurs twice
// collects the entries of both places. Every value look-up (getString, the
// typed getters, getStringDelimited) can be overridden from the environment
// by "HINI_<SECTION>_<KEY>" in upper case, even when set to an empty value;
// the existence tests and the listings see the loaded content only.
//
// Nothing is reported: a file that cannot be read gives an empty content,
// and look-ups of what is not there give the defaults.
class hIni {
 public:
  hIni();
  virtual ~hIni();

  // Discards the content and reads the file.
  void loadFromFile(char const* name);
  void loadFromFile(hString const& name);
  // Discards the content and the file name and reads the text.
  void loadFromMemory(char const* text);
  void loadFromMemory(hString const& text);

  bool doesSectionExist(hLCString const& section) const;
  bool doesKeyExist(hLCString const& section, hLCString const& key) const;

  // The environment override, else the entry's value, else def.
  hString getString(hLCString const& section, hLCString const& key, hString const& def) const;
  // The typed getters read getString(section, key, ""); an empty text gives def.
  // Single characters e, t, y and the digits 1-9 are true; longer texts are
  // true for yes, true, enabled or a leading number above 0 (any case).
  bool getBool(hLCString const& section, hLCString const& key, bool def) const;
  // strtol in base 10, held to the int range.
  int getInt32(hLCString const& section, hLCString const& key, int def) const;
  // hString::readi64 (no leading white space is skipped).
  long long getInt64(hLCString const& section, hLCString const& key, long long def) const;
  double getFloat64(hLCString const& section, hLCString const& key, double def) const;
  float getFloat32(hLCString const& section, hLCString const& key, float def) const;
  // The value (def when absent) cut at each of the delimiter characters; an
  // empty item between two delimiters is kept, an empty last item is not.
  // An empty value or delimiter set gives the value as the only item.
  // Returns the number of items.
  int getStringDelimited(hLCString const& section, hLCString const& key, std::list<hString>& out,
                         hString const& def, hString const& delimiters) const;

  // Number of entries of the section; 0 when it does not exist.
  int getNKeys(hLCString const& section) const;
  // The section names in the order of their first occurrence.
  int getSections(std::list<hLCString>& out) const;
  // The section's keys and values in file order (empty for a missing section).
  int getKeysAndValues(hLCString const& section, std::list<hLCString>& keys, std::list<hString>& values) const;
  int getKeys(hLCString const& section, std::list<hLCString>& keys) const;
  int getValues(hLCString const& section, std::list<hString>& values) const;

 private:
  struct Entry {
    hLCString key;
    hString value;
  };
  struct Section {
    hLCString name;
    std::list<Entry> entries;
  };

  void myClear();
  void myRead(std::istream& in);
  // Handles one line (without its newline) of at most the line limit.
  void myReadLine(char const* line, int length, Section*& current);
  Section const* mySection(hLCString const& name) const;
  static Entry const* myEntry(Section const& section, hLCString const& key);

  hString myFileName;
  std::list<Section> mySections;
  bool myFromMemory;
};

#endif
