#ifndef STORES_TRACE_SEGYFORMATFILE_H
#define STORES_TRACE_SEGYFORMATFILE_H

#include <list>
#include <map>
#include <memory>

#include "model/Attribute.h"
#include "stores/trace/SegyFormatBase.h"
#include "utility/hFilename.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hString.h"
#include "utility/hUCString.h"

// The trace-header layout of a SEG-Y file read from a format file (extension
// "syf"): a text file that lists, one line each, the header fields a file
// holds with their names, location, byte position and storage type:
//
//   # comment (also after a field)
//   FORMAT RULM                       (or HESK, recognised but refused)
//   STORECLASS seismic
//   STORESUBCLASS gathers
//   KEYNAMES SHOT_ID CHANNEL          (two keys, through the Rulm translations)
//   CDP_X  XCOORD  trace   181  int4   CMP X coordinate
//   name   name2   binary|trace  position(1-based)  int4|int2|ieee4  [description]
//
// Fields are named in the header vocabulary of the Rulm processing system;
// the loader turns the coordinate and counter names (CDP_X, SHOT_X, ...)
// into this system's attribute names by a fixed table and all others
// through the "Rulm" attribute translation table. TRACE (the samples at 240)
// and CMP (at 20) are added when the file does not define them. Binary
// fields are checked and kept but give no attribute.
//
//   SegyFormatFile layout;
//   layout.setBinaryHeader(header);
//   if (layout.loadFormat(specification)) attributes = layout.getAttributeList();
class SegyFormatFile : public SegyFormatBase {
 public:
  enum Location { LOCATION_BINARY = 1, LOCATION_TRACE = 2 };

  // One field line of the format file.
  struct linespec {
    hUCString name;                // column 1; after loading, the attribute's name
    hUCString name2;               // column 2, kept only
    hHandle<Attribute> attribute;  // the attribute made for it (none for binary fields)
    int location = LOCATION_TRACE;
    int offset = 0;                // 0-based: the position column minus 1
    DataType type = hNOTYPE;       // hINT32, hINT16 or hFLOAT32
    hString description;           // the rest of the line, stripped
  };

  struct SegyFormatSpecs {
    // Every field line in file order, then the added TRACE and CMP lines.
    std::list<std::unique_ptr<linespec>> lines;
    // The trace fields by their current name; the first line of a name holds it.
    std::map<hUCString, linespec*> traceSpecs;
  };

  SegyFormatFile();
  ~SegyFormatFile() override;

  // Reads the layout from name with the extension "syf", found as given or
  // as a system file. False (and nothing loaded) when there is no such file
  // or it cannot be opened; a syntax error is fatal, naming its line (so is
  // a line of more than 1023 characters before its comment). A binary
  // header must be set first (fatal otherwise).
  bool loadFormat(hString const& name);

  // The format file read; empty before a successful load.
  hFilename const& getFileName() const;
  // The parsed lines.
  SegyFormatSpecs const& getSpecs() const;

 protected:
  // A copy of the loaded attributes (empty before a load).
  std::list<Attribute> doGetAttributeList() const override;
  // Offset and type of the trace field of that attribute name; fatal
  // ("Attribute '%s' is not defined in format file '%s'.") for other names.
  int doGetAttributeOffset(hUCString const& name) const override;
  DataType doGetSegyType(hUCString const& name) const override;

 private:
  // Parses the file into specs, setting flavour ("rulm" unless a FORMAT line
  // says otherwise) and the layout's store class, subclass and keys. False
  // when the file cannot be opened.
  static bool myLoadFormat(char const* fileName, hLCString& flavour, SegyFormatSpecs& specs,
                           SegyFormatBase& layout);
  static bool myCreateAttributes(hLCString const& flavour, SegyFormatSpecs& specs,
                                 std::list<Attribute>& attributes);
  static void myCreateRulmAttributes(SegyFormatSpecs& specs, std::list<Attribute>& attributes);
  static void myAddInTrace(SegyFormatSpecs& specs, std::list<Attribute>& attributes,
                           SegyBinaryHeader const& header);
  static void myAddInCmp(SegyFormatSpecs& specs, std::list<Attribute>& attributes, SegyBinaryHeader const& header);
  // Adds a trace field of the attribute unless the list holds one of its name.
  static void myAddField(SegyFormatSpecs& specs, std::list<Attribute>& attributes, Attribute const& attribute,
                         int offset, DataType type);
  linespec const& myFindSpec(hUCString const& name, char const* origin) const;

  hFilename myFileName;
  std::list<Attribute> myAttributes;
  SegyFormatSpecs mySpecs;
};

#endif
