// Creating and writing ASCII files: the operations that feed a created
// AsciiDiskStore, the flush of a set's values as text lines, the horizon
// grid header and surface lines, and the final surface count.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "geometry/CMPBasicGrid.h"
#include "model/AttributeHelper.h"
#include "model/Property.h"
#include "naming/StoreDescription.h"
#include "stores/text/AsciiCollator.h"
#include "stores/text/AsciiDataReader.h"
#include "stores/text/AsciiDiskStore.h"
#include "stores/text/AsciiFormat.h"
#include "utility/Message.h"

namespace {

// Name compared with the format file's root to switch on the horizon layout: the grid header, a
// SURFACE line before each set, and the surface count written over the header at the end.
char const* const kHorizonRoot = "SolvaneHorizon2";
// Instance lines are gathered into writes of about this many bytes.
constexpr std::size_t kWriteChunk = 1 << 20;

// Copied into a std::string so that comparisons with kHorizonRoot compare text rather than
// pointers.
std::string rootOf(AsciiFormat const& format) { return std::string(format.getFilename().getRoot().c_str()); }

// snprintf returns the length it would have written, which can be larger than the buffer or
// negative on error, so the count appended is clamped to 0..63: only what the buffer holds,
// without the terminating null.
void append(std::string& text, char const* conversion, double value) {
  char buffer[64];
  int const n = std::snprintf(buffer, sizeof buffer, conversion, value);
  text.append(buffer, static_cast<std::size_t>(std::max(0, std::min<int>(n, sizeof buffer - 1))));
}

// Trims spaces and tabs at both ends and copies only when something was trimmed; for example, the
// word line "1 0 " becomes "1 0".
void stripBlanks(std::string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
  if (first != 0 || last != text.size()) text = text.substr(first, last - first);
}

// A double truncated toward zero into the int range.
int truncated(double value) {
  // Casting NaN to int is undefined, so NaN becomes 0 before the clamp.
  if (std::isnan(value)) return 0;
  // Truncated first, then clamped so the cast stays defined: -3.7 gives -3, and 1e10 gives
  // 2147483647.
  return static_cast<int>(std::max(-2147483648.0, std::min(2147483647.0, std::trunc(value))));
}

// Whether the attribute holds a number at the instance (1-based) and position (from 1).
bool holdsValue(Attribute const& attribute, unsigned int instance, int position) {
  // Strings hold no number here. An instance past the count, or a position past that instance's
  // length (position 2 of a variable-length instance of length 1), also holds none.
  return attribute.getDataType() != hSTRING && attribute.getNInstances() >= instance &&
         attribute.getLength(instance) >= position;
}

// The value of an attribute at an instance and position; 0 where it holds none.
double valueAt(Attribute const& attribute, unsigned int instance, int position) {
  return holdsValue(attribute, instance, position) ? attribute.getValue(instance, position) : 0.0;
}

// A floating-point value in the fewest characters that read back to the
// same value of its own type. Whole numbers below 1e15 are written as plain
// digits, so that a reader that takes the item as an integer gets all of it.
template <class Float>
void appendShortest(std::string& text, Float value) {
  char buffer[64];
  // Only finite, integer-valued magnitudes under 1e15 take fixed notation: 1e14 is written
  // "100000000000000" rather than the shorter "1e+14", while 1e15 itself still gets the exponent
  // form.
  bool const whole = std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < Float(1e15);
  // Both calls give the shortest text that reads back exactly, one in plain digits and one in
  // whichever notation is shorter; 64 bytes covers either form.
  std::to_chars_result const r = whole ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                                       : std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating null, so the text is appended up to r.ptr.
  text.append(buffer, r.ptr);
}

// The value of an attribute at an instance and position as text that reads
// back to the same value ("0" where it holds none): 32-bit floats in their
// own precision, 64-bit integers with every digit.
void appendValue(std::string& text, Attribute const& attribute, unsigned int instance, int position) {
  if (!holdsValue(attribute, instance, position)) {
    text += "0";
    return;
  }
  // Positions count from 1, and the raw pointers index from 0.
  std::size_t const at = static_cast<std::size_t>(position - 1);
  switch (attribute.getDataType()) {
    case hFLOAT32:
      // The float is read raw so the shortest form is taken in float precision: 0.1f gives "0.1"
      // rather than the double "0.10000000149011612".
      appendShortest(text, attribute.getFloat32Pointer(instance)[at]);
      break;
    case hINT64:
      // Goes through no double, which would lose digits above 2^53: 9007199254740993 would turn
      // into 9007199254740992.
      text += std::to_string(attribute.getInt64Pointer(instance)[at]);
      break;
    default:  // 64-bit floats, and the narrower integers, which a double holds exactly
      appendShortest(text, attribute.getValue(instance, position));
  }
}

}  // namespace

// ============================================================================================
// Creating
// ============================================================================================

void AsciiDiskStore::create(StoreDescription const& description) {
  // Only a flat-file description can be created; anything else stops with a fatal message.
  if (!description.isFlatFile())
    Message::fatal("AsciiDiskStore::create(StoreDescription)", 0, "StoreDescription must contain a flat file.");
  if (isOpen()) close();
  myFormatSpecification = description.getFormatSpec();
  // The old format is released before the new one is built from the description's format spec.
  myFormat.reset();
  myFormat.reset(new AsciiFormat(hFilename(myFormatSpecification)));
  // The file overload needs the format set just above; called on its own, without an earlier
  // format, it stops.
  create(description.getFlatFileName());
}

void AsciiDiskStore::create(hFilename const& file) {
  if (!myFormat)
    Message::fatal("AsciiDiskStore::create", 0, "No format is known for the file '%s'.", file.getFilename().c_str());
  if (isOpen()) close();
  myFilename = file;
  // A failed creation ends through the file's own terminate report.
  FS::ioFile created = FS::create(file, Fs::FS_C, Fs::FS_STATUS, 0, 0, 0);
  if (!created.isGood()) created.terminate();
  created.setNoByteSwapping();
  myFile.reset(new FS::ioFile(created));
  // Everything left from reading is dropped, so the store holds only what is being written.
  myDataReader.reset();
  myCollator.reset();
  myAsciiData.reset();
  myIsOpen = true;
  myCreated = true;
  // Counts attribute sets from 1; createAttributeSet raises it, and myFinishWrite writes it as the
  // surface count.
  myCurrentSet = 1;
  myNInstances = 0;
  myWritesPending = false;
  // Positions are 1-based, and 1 means the header has not been written yet; myDoBufferedWrites
  // checks for exactly this.
  myWritePosition = 1;
  // -1 means no surface count has been placed that could be overwritten.
  mySurfaceCountOffset = -1;
  // A blank header makes myGetHeaderProperties rebuild it from the grid.
  myHeader = hString();
  // write copies data only into attributes on this list, so it starts from the format's own
  // attributes.
  myAttributeList = myFormat->getAttributeList();
  // Nothing of a file read before describes the file being written.
  myHeaderProperties.clearProperties();
  resetGroupCaches();
}

void AsciiDiskStore::addAttribute(Attribute const& description) {
  myMustBeCreated("AsciiDiskStore::addAttribute");
  // Dynamic formats take any attribute description. Fixed formats only check that the name exists,
  // report it if not, and leave the list unchanged.
  if (myFormat->isDynamic()) {
    myAttributeList.push_back(Attribute(description));
    return;
  }
  if (!Capi::has(myAttributeList, description.getName()))
    Message::error("AsciiDiskStore::addAttribute", 0, "Attribute %s is not defined in the file format.",
                   description.getName().c_str());
}

void AsciiDiskStore::addProperty(Property const& property) {
  // Only formats whose identifier contains "SOLVANE HORIZON" use properties; others ignore them
  // silently. Properties go into the grid, the domain or the horizon name, never into the store's
  // own property list.
  if (!myFormat || std::string(myFormat->getFormatIdentifier().c_str()).find("SOLVANE HORIZON") == std::string::npos)
    return;
  // A property with no elements is ignored.
  if (property.getNElements() < 1) return;
  hUCString const name = property.getName();
  CMPBasicGrid& grid = myFormat->getCMPBasicGrid();
  // The test shows a property named "units" matching UNITS, so the name's case does not matter
  // here.
  auto is = [&](char const* key) { return name == key; };
  if (is("DOMAIN")) {
    myDomain = hUCString(property.getString(1));
  } else if (is("HORIZONNAME")) {
    myHorizonName = property.getString(1);
  } else if (is("CROSSLINE_INCREMENT")) {
    grid.setCrosslineInc(property.getInt32(1));
  } else if (is("FIRST_CROSSLINE")) {
    grid.setFirstCrossline(property.getInt32(1));
  } else if (is("INLINE_INCREMENT")) {
    grid.setInlineInc(property.getInt32(1));
  } else if (is("FIRST_INLINE")) {
    grid.setFirstInline(property.getInt32(1));
  } else if (is("NUM_CROSSLINES")) {
    grid.setNumCrosslines(property.getInt32(1));
  } else if (is("NUM_INLINES")) {
    grid.setNumInlines(property.getInt32(1));
  } else if (is("INLINE_INTERVAL")) {
    grid.setInlineInterval(property.getFloat32(1));
  } else if (is("CROSSLINE_INTERVAL")) {
    grid.setCrosslineInterval(property.getFloat32(1));
  } else if (is("CMP_INCREMENT")) {
    grid.setCMPInc(property.getInt32(1));
  } else if (is("FIRST_CMP")) {
    grid.setFirstCMP(property.getInt32(1));
  } else if (is("X_REALWORLD_ORIGIN")) {
    // Each origin key sets one coordinate and keeps the other as it was.
    grid.setRWOrigin(hCoordinate(property.getFloat64(1), grid.getRWOrigin().getY()));
  } else if (is("Y_REALWORLD_ORIGIN")) {
    grid.setRWOrigin(hCoordinate(grid.getRWOrigin().getX(), property.getFloat64(1)));
  } else if (is("X_SURVEY_ORIGIN")) {
    grid.setSurveyOrigin(hCoordinate(property.getFloat64(1), grid.getSurveyOrigin().getY()));
  } else if (is("Y_SURVEY_ORIGIN")) {
    grid.setSurveyOrigin(hCoordinate(grid.getSurveyOrigin().getX(), property.getFloat64(1)));
  } else if (is("ROTATION_ANGLE")) {
    grid.setRotationAngle(property.getFloat64(1));
  } else if (is("UNITS")) {
    // Values are compared exactly: only "FEET" gives feet, so "feet" or anything else gives
    // meters.
    grid.setUnits(property.getString(1) == "FEET" ? CMPBasicGrid::FEET : CMPBasicGrid::METERS);
  } else if (is("CMP_ORDERING")) {
    // Only the exact text "ALONG_INLINES" selects it; "along_inlines" gives ALONG_CROSSLINES.
    grid.setOrdering(property.getString(1) == "ALONG_INLINES" ? CMPBasicGrid::ALONG_INLINES
                                                               : CMPBasicGrid::ALONG_CROSSLINES);
  } else if (is("CMPLINE_INCREMENT")) {
    grid.setCMPLineInc(property.getInt32(1));
  } else if (is("NUM_BINS_ALONG_ORDERING_WITH_PADDING")) {
    grid.setNumBinsAlongOrderingWithPadding(property.getInt32(1));
  }
}

void AsciiDiskStore::addInstances(unsigned int n) {
  myMustBeCreated("AsciiDiskStore::addInstances");
  // Replaces the count rather than adding to it: 5 and then 3 leave 3. write checks its range
  // against this count, and the flush loops over it.
  myNInstances = n;
}

void AsciiDiskStore::write(Attribute const& values, unsigned int first, unsigned int last) {
  myMustBeCreated("AsciiDiskStore::write");
  // Only the whole range 1..count is accepted; anything else is reported and nothing is stored.
  if (first != 1 || last != myNInstances) {
    Message::error("AsciiDiskStore::write", 0,
                   "At this time, this file format only supports writing of the entire attribute, first to last.");
    return;
  }
  if (!hasAttribute(values.getName())) {
    Message::error("AsciiDiskStore::write", 0, "Attribute %s is not in the store.", values.getName().c_str());
    return;
  }
  // Data is only held here until a flush turns it into text; myWritesPending tells the flush there
  // is something to write.
  Capi::find(myAttributeList, values.getName())->copyData(values);
  myWritesPending = true;
}

void AsciiDiskStore::createAttributeSet(hLCString const& name, KeyList const& keys) {
  // Formats that are not dynamic fall back to the base class; the test shows it failing with "not
  // implemented".
  if (!myFormat || !myFormat->isDynamic()) {
    DiskStore::createAttributeSet(name, keys);
    return;
  }
  myMustBeCreated("AsciiDiskStore::createAttributeSet");
  // The current set is flushed before the count moves on. The flush also clears the attribute
  // list, so the next set adds its attributes anew. The name and keys are not used.
  myDoBufferedWrites();
  ++myCurrentSet;
}

// ============================================================================================
// Flushing
// ============================================================================================

void AsciiDiskStore::myWriteBytes(long long position, char const* bytes, long long count) {
  // The final flush can have nothing left over, so an empty count writes nothing.
  if (count <= 0) return;
  FS::ioFile& file = static_cast<FS::ioFile&>(*myFile);
  int const written = file.write(position, bytes, static_cast<int>(count), Fs::FS_SYNC);
  // A failing device ends through the file's terminate report; a short write, where the device
  // does not fail, stops with a fatal message.
  if (!file.isGood()) file.terminate();
  if (written != count)
    Message::fatal("AsciiDiskStore::write", 0, "Only %d of %d bytes could be written to the file '%s'.", written,
                   static_cast<int>(count), myFilename.getFilename().c_str());
}

hString AsciiDiskStore::myGetHeaderProperties() {
  // Cached after the first build; create clears it.
  if (!myHeader.isBlank()) return myHeader;
  // Formats other than dynamic horizon formats get no grid header.
  if (!myFormat->isDynamic() || rootOf(*myFormat) != kHorizonRoot) return myHeader;
  CMPBasicGrid const& g = myFormat->getCMPBasicGrid();
  std::string text;
  char line[256];
  // The test grid (first 1, increment 2, five crosslines) gives "LINEX 1 2 9".
  std::snprintf(line, sizeof line, "LINEX %d %d %d", g.getFirstCrossline(), g.getCrosslineInc(), g.getLastCrossline());
  text += line + std::string(NEWLINE.c_str());
  std::snprintf(line, sizeof line, "LINEY %d %d %d", g.getFirstInline(), g.getInlineInc(), g.getLastInline());
  text += line + std::string(NEWLINE.c_str());
  text += "STEPX ";
  // The step is the interval divided by the increment, computed in float: 25/2 gives "STEPX 12.5"
  // and 50/5 gives "STEPY 10".
  append(text, "%.7G", static_cast<double>(g.getCrosslineInterval() / static_cast<float>(g.getCrosslineInc())));
  text += NEWLINE.c_str();
  text += "STEPY ";
  append(text, "%.7G", static_cast<double>(g.getInlineInterval() / static_cast<float>(g.getInlineInc())));
  text += NEWLINE.c_str();
  text += "ORIGIN ";
  // %.15G writes 1000.5 as "1000.5" and 2000 as "2000"; the blank after Y is part of the expected
  // line.
  append(text, "%.15G", g.getSurveyOrigin().getX());
  text += " ";
  append(text, "%.15G", g.getSurveyOrigin().getY());
  text += " ";
  text += NEWLINE.c_str();
  text += "DOMAIN ";
  // The test passes "time" and gets TIME, as myDomain holds it.
  text += myDomain.c_str();
  text += NEWLINE.c_str();
  // The 1 and the nine blanks after it leave room for ten digits, which covers any int.
  // myFinishWrite can then write the count in place without shifting any later byte.
  text += "NUMSURFACES 1         ";
  text += NEWLINE.c_str();
  myHeader = hString(static_cast<int>(text.size()), text.data());
  return myHeader;
}

void AsciiDiskStore::myDoBufferedWrites() {
  if (!myWritesPending) return;
  std::string const root = rootOf(*myFormat);
  bool const variable = myFormat->areRecordsVariableLength();
  // The header goes first, before anything else is written.
  if (myWritePosition == 1) {
    hString const header =
        myFormat->getFormatIdentifier() + myGetHeaderProperties() + myFormat->getAttributeDescriptions(myAttributeList);
    if (!header.isBlank()) {
      std::string text(header.c_str(), static_cast<std::size_t>(header.length()));
      // In variable-length files the header ends with an empty line.
      if (variable) text += NEWLINE.c_str();
      myWriteBytes(1, text.data(), static_cast<long long>(text.size()));
      myWritePosition = 1 + static_cast<long long>(text.size());
      if (root == kHorizonRoot) {
        std::size_t const keyword = text.find("NUMSURFACES");
        // "NUMSURFACES " is 12 characters long, so the keyword at offset 100 would put the digit
        // at 0-based offset 112.
        if (keyword != std::string::npos) mySurfaceCountOffset = static_cast<int>(keyword) + 12;
      }
    }
  }
  std::string out;
  // For example "SURFACE 3 top", with the set's instance count and the current horizon name.
  if (myFormat->isDynamic() && root == kHorizonRoot) {
    out += "SURFACE ";
    out += std::to_string(myNInstances);
    out += " ";
    out += myHorizonName.c_str();
    out += NEWLINE.c_str();
  }
  AsciiFormat::RangeList const& columns = myFormat->getColumnsList();
  std::vector<DataType> const& types = myFormat->getFormatsList();
  std::string line;
  for (unsigned int i = 1; i <= myNInstances; ++i) {
    line.clear();
    if (!variable) {
      hString field;
      // The line is blanks up to the last column's end, so columns that are never written, or
      // whose value did not fit, stay blank.
      if (!columns.empty()) field.fill(std::max(columns.back().second, 0), ' ');
      std::size_t column = 0, type = 0;
      for (Attribute const& a : myAttributeList) {
        bool const text = a.getDataType() == hSTRING;
        double const v = valueAt(a, i, 1);
        // With no column list, every value becomes a word followed by a blank. With a column list,
        // attributes beyond the last column are skipped.
        if (column >= columns.size()) {
          if (columns.empty()) {
            if (text && a.getNInstances() >= i) {
              line += a.getString(i).c_str();
            } else {
              appendValue(line, a, i, 1);
            }
            line += " ";
          }
          continue;
        }
        AsciiFormat::Range const& pair = columns[column++];
        // Columns with no format of their own are treated as float64.
        DataType const kind = type < types.size() ? types[type++] : hFLOAT64;
        int written = 0;
        if (kind == hFLOAT32 || kind == hFLOAT64) {
          // NaN passes through; other values are clamped to about ±3.4e38 so the float conversion
          // stays defined. The test shows 1.5 in columns 1-8 as "    1.50".
          float const f = std::isnan(v) ? NAN : static_cast<float>(std::max(-3.4e38, std::min(3.4e38, v)));
          written = field.write(f, pair.first - 1, pair.second - 1, 4096, 0, 2, 0);
        } else if (kind == hINT32 || kind == hINT64) {
          written = field.write(truncated(v), pair.first - 1, pair.second - 1, 0, 0, 0, 0);
        } else {
          Message::error("AsciiDiskStore", 0, "Unknown format.");
          continue;
        }
        // A negative result means the value did not fit; it is reported, and the test shows its
        // columns left blank.
        if (written < 0)
          Message::error("AsciiDiskStore", 0, "The value %s of attribute %s at instance %d does not fit columns %d-%d.",
                         hString::number(v).c_str(), a.getName().c_str(), static_cast<int>(i), pair.first,
                         pair.second);
      }
      if (columns.empty()) {
        // Drops the blank left after the last word.
        stripBlanks(line);
      } else {
        line.assign(field.c_str(), static_cast<std::size_t>(field.length()));
      }
    } else if (!myAttributeList.empty()) {
      Attribute const& lead = myAttributeList.front();
      // The first attribute's length sets how many lines the instance gets; other attributes give
      // "0" where they are shorter.
      int const m = lead.getNInstances() >= i ? lead.getLength(i) : 0;
      for (int k = 1; k <= m; ++k) {
        std::string values;
        for (Attribute const& a : myAttributeList) {
          appendValue(values, a, i, k);
          values += " ";
        }
        stripBlanks(values);
        line += values;
        line += NEWLINE.c_str();
      }
    }
    out += line;
    // Ends the record; for variable-length records this newline makes the empty line after each
    // instance.
    out += NEWLINE.c_str();
    // Text is written in pieces of about kWriteChunk bytes, so the buffer does not hold the whole
    // set at once.
    if (out.size() >= kWriteChunk) {
      myWriteBytes(myWritePosition, out.data(), static_cast<long long>(out.size()));
      myWritePosition += static_cast<long long>(out.size());
      out.clear();
    }
  }
  myWriteBytes(myWritePosition, out.data(), static_cast<long long>(out.size()));
  myWritePosition += static_cast<long long>(out.size());
  // Clearing the list means every set starts with no attributes and no pending data.
  myAttributeList.clear();
  myWritesPending = false;
}

void AsciiDiskStore::myFinishWrite() {
  // One set needs nothing written, because the header already says 1; -1 means no header with a
  // count was written.
  if (rootOf(*myFormat) != kHorizonRoot || myCurrentSet <= 1 || mySurfaceCountOffset < 0) return;
  // The count is written in place, over the 1 of the header.
  std::string const digits = std::to_string(myCurrentSet);
  // The offset is 0-based and writes are 1-based. Twelve sets write "12" over the "1" and one
  // blank, giving "NUMSURFACES 12        ".
  myWriteBytes(static_cast<long long>(mySurfaceCountOffset) + 1, digits.data(), static_cast<long long>(digits.size()));
}
