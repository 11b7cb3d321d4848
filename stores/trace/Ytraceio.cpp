/*
 * Adapts the unit-based trace engine calls to two calling styles. The by-value entry points turn
 * most engine results into -4 or -5 through result and set a status word. The entry points ending
 * in an underscore dereference every argument, copy blank-padded name fields into a terminated
 * buffer with nameOf, and forward to the by-value ones. A unit comes from a create or Ygetfil call
 * and is then passed to the read, write and close calls.
 */
#include "stores/trace/Ytraceio.h"

#include <cstring>

#include "stores/trace/YstgDiagnostics.h"
#include "stores/trace/Ystgio.h"

namespace {

// Maps a success flag onto the -4/-5 pair that most by-value calls return.
int32_t result(bool success) { return success ? -4 : -5; }

// A name from a character field: up to its length or its first blank.
// False for a name of 256 characters or more, which no unit can hold.
bool nameOf(char const* field, int32_t length, char (&name)[296]) {
  // Copying stops at the length or at a blank or NUL, so the field "short.trc   " with length 12
  // yields "short.trc". A 256th character fails the n >= 255 check before it is written, so index
  // 255 always stays free for the terminator.
  int32_t n = 0;
  while (n < length && field[n] != ' ' && field[n] != '\0') {
    if (n >= 255) return false;
    name[n] = field[n];
    ++n;
  }
  name[n] = '\0';
  return true;
}

}  // namespace

extern "C" {

// Zero formats and blocking factor give a unit that the tests read back as file format 2 and data
// format 7.
int32_t Ycrefil(int32_t* status, int32_t* unit, char const* name) {
  *unit = Ystgcreate(name, 0, 0, 0);
  *status = *unit < 0 ? 1 : 0;
  return result(*unit >= 0);
}

int32_t Ycrefil_ff(int32_t* status, int32_t* unit, char const* name, int32_t, int32_t fileFormat, int32_t dataFormat,
                   int32_t blockingFactor) {
  *unit = Ystgcreate(name, fileFormat, dataFormat, blockingFactor);
  *status = 0;
  // Unlike Ycrefil, the unit itself is the result, and status stays 0 even when the engine returns
  // a negative unit.
  return *unit;
}

int32_t Ygetfil_ff(int32_t* status, int32_t* unit, char const* name, int32_t* header, int32_t* words,
                   int32_t blockingFactor) {
  bool const ok = Ystggetfil(unit, name, header, words, blockingFactor) >= 0;
  *status = ok ? 0 : 1;
  return result(ok);
}

int32_t Ygetfil(int32_t* status, int32_t* unit, char const* name, int32_t* header, int32_t* words) {
  return Ygetfil_ff(status, unit, name, header, words, 0);
}

void YgetUnitInfo(int32_t unit, int32_t* fileFormat, int32_t* dataFormat) {
  Ystggetunitinfo(unit, fileFormat, dataFormat);
}

int32_t Yreadtr(int32_t* status, int32_t unit, int32_t* destination, int32_t words, int32_t record) {
  // Only a positive engine result counts as a read, so a record past the last gives -5 and status
  // -1.
  bool const ok = Ystgread(unit, record, words, destination) > 0;
  *status = ok ? 0 : -1;
  return result(ok);
}

int32_t WRreadtr(int32_t* status, int32_t unit, int32_t* destination, int32_t words, int32_t record) {
  bool const ok = Ystgread_wrnet(unit, record, words, destination) > 0;
  *status = ok ? 0 : -1;
  return result(ok);
}

int32_t Ywritetr(int32_t* status, int32_t unit, int32_t const* source, int32_t words, int32_t record) {
  // Writes also accept an engine result of zero.
  bool const ok = Ystgwrite(unit, record, words, source) >= 0;
  *status = ok ? 0 : -1;
  return result(ok);
}

int32_t Yclosefil(int32_t* status, int32_t unit, char const* disposition) {
  // Only the first character decides, and it is checked before the engine is called, so a refused
  // disposition leaves the unit open.
  char const first = disposition[0];
  if (first != 'd' && first != 'D' && first != 'k' && first != 'K') {
    *status = -1;
    return -5;
  }
  *status = Ystgclose(unit, first == 'k' || first == 'K' ? 1 : 0);
  // The engine's close result becomes the status unchanged, so any non-zero value, such as 1 for a
  // unit not in use, gives -5.
  return result(*status == 0);
}

int32_t Ysetbf(int32_t* status, int32_t unit, int32_t blockingFactor) {
  *status = Ystgsetbf(unit, blockingFactor);
  // Only status -1 is a failure; any other value is the blocking factor the unit will use.
  return result(*status != -1);
}

int32_t Ysetdefbf(int32_t blockingFactor) { return Ystgsetdefbf(blockingFactor); }

int32_t Ygethd(int32_t* status, int32_t* unit, char* text, int32_t capacity, int32_t* ints, float* reals) {
  *status = Ystggethd(*unit, text, capacity, ints, reals);
  return *status;
}

int32_t Ycreatetr(int32_t* traceLength, int32_t* sampleInterval, int32_t* cmp, int32_t* destination) {
  return Ystgcreatrace(*traceLength, *sampleInterval, *cmp, destination);
}

// The name is copied first, so a field too long for nameOf returns -5 with status 1 without
// reaching the engine.
int32_t ycrefilf_(int32_t* status, int32_t* unit, char const* name, int32_t*, int32_t nameLength) {
  char copy[296];
  *status = -1;
  *unit = 0;
  if (!nameOf(name, nameLength, copy)) {
    *status = 1;
    return -5;
  }
  return Ycrefil(status, unit, copy);
}

int32_t ycrefil_fff_(int32_t* status, int32_t* unit, char const* name, int32_t*, int32_t* fileFormat,
                     int32_t* dataFormat, int32_t* blockingFactor, int32_t nameLength) {
  char copy[296];
  *status = -1;
  *unit = 0;
  // A name that is too long gets the same outputs as a failed Ycrefil_ff: unit -1, status 0 and
  // result -1.
  if (!nameOf(name, nameLength, copy)) {
    *status = 0;
    *unit = -1;
    return -1;
  }
  return Ycrefil_ff(status, unit, copy, 0, *fileFormat, *dataFormat, *blockingFactor);
}

int32_t ygetfilf_(int32_t* status, int32_t* unit, char const* name, int32_t* header, int32_t* words,
                  int32_t nameLength) {
  char copy[296];
  *status = -1;
  *unit = 0;
  if (!nameOf(name, nameLength, copy)) {
    *status = 1;
    return -5;
  }
  return Ygetfil(status, unit, copy, header, words);
}

int32_t yreadtrf_(int32_t* status, int32_t* unit, int32_t* destination, int32_t* words, int32_t* record) {
  *status = -1;
  return Yreadtr(status, *unit, destination, *words, *record);
}

int32_t wrreadtrf_(int32_t* status, int32_t* unit, int32_t* destination, int32_t* words, int32_t* record) {
  *status = -1;
  return WRreadtr(status, *unit, destination, *words, *record);
}

int32_t ywritetrf_(int32_t* status, int32_t* unit, int32_t const* source, int32_t* words, int32_t* record) {
  *status = -1;
  return Ywritetr(status, *unit, source, *words, *record);
}

int32_t yclosefilf_(int32_t* status, int32_t* unit, char const* disposition, int32_t dispositionLength) {
  // A zero-length field is refused before its first character is read.
  if (dispositionLength < 1) {
    *status = -1;
    return -5;
  }
  return Yclosefil(status, *unit, disposition);
}

int32_t ysetbff_(int32_t* status, int32_t* unit, int32_t* blockingFactor) {
  return Ysetbf(status, *unit, *blockingFactor);
}

int32_t ysetdefbff_(int32_t* blockingFactor, int32_t* previous) {
  *previous = Ysetdefbf(*blockingFactor);
  return *previous;
}

int32_t ygetrecnf_(int32_t* unit, int32_t* count) {
  *count = Ystggetnor(*unit);
  return *count;
}

int32_t ycreatetrf_(int32_t* traceLength, int32_t* sampleInterval, int32_t* cmp, int32_t* destination) {
  return Ystgcreatrace(*traceLength, *sampleInterval, *cmp, destination);
}
}
