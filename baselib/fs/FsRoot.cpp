// The file-system root, the common block and the preset.
#include "baselib/fs/FsRoot.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/base/UtProcess.h"
#include "baselib/comm/oc/OcDaemon.h"
#include "baselib/fs/FortranUnits.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsNeighbours.h"
#include "baselib/fs/FsSlave.h"
#include "baselib/fs/SiteParameters.h"

using namespace Fs;

extern "C" {
// By-value copies of the preset that fs_cpreset_ fills and discard zeroes. fs_preset_ passes -1
// for fs_dummy when the debugPrint switch is on, and 0 otherwise.
int32_t fs_base = 0;
int32_t fs_dummy = 0;
int32_t fs_testing = 0;
}

namespace {

// The one root of the process. It is null before the preset and again after discard. find returns
// it as it is, while get starts the file system when it is null.
std::unique_ptr<FsRoot> theRoot;

constexpr int32_t rootLength = 200;

// A code table of integer elements (the header codes first) for n elements.
std::vector<int32_t> integerCodes(int32_t n) {
  // Takes one 32-bit word per eight elements, rounded up, plus one word. For n = 200 that is (200
  // + 7) / 8 + 1 = 26 words. Only the first word differs from the fill value.
  std::vector<int32_t> table(static_cast<size_t>((n + 7) / 8 + 1), 0x11111111);
  table[0] = 0x11181111;  // self, length, parent, code table
  return table;
}

// Makes an ident for one of the standard Fortran units.
int32_t standardUnit(FsRoot& root, int32_t unit, char const* name) {
  // The new ident is created under the root structure, so its parent marks it as a file-system
  // ident. The caller stores the returned id in fortranTable.
  int32_t id = fs_newcmn_(&root.id);
  FsIdent& ident = FsIdent::of(id);
  ident.type = FS_FORTRAN;
  ident.unit = unit;
  ident.name = name;
  return id;
}

// A limit of 0 leaves the table as it is, which is why tapeTable stays empty after the preset
// (maxTape 0). A negative limit empties the table. Growing pads with 0, meaning free entries, and
// shrinking drops the entries past the limit.
void resize(std::vector<int32_t>& table, int32_t limit) {
  if (limit != 0) table.resize(static_cast<size_t>(limit < 0 ? 0 : limit), 0);
}

}  // namespace

// Copies the 15 rows into the 15 families in the same order. The other Family fields keep their
// defaults: firstDrive -1, mediaCode "mt" and no drive lists.
FsRoot::FsRoot() {
  struct Row {
    char const* word;
    char const* optionWord;
    int32_t code;
    int32_t maxRecordLength;
  };
  static Row const rows[15] = {
      {"round", "FS_ROUND", FS_ROUND, 2147483647},       {"cartridge", "FS_CARTRIDGE", FS_CARTRIDGE, 245760},
      {"square", "FS_SQUARE", FS_SQUARE, 131067},        {"3490", "FS_3490", FS_3490, 262144},
      {"3590", "FS_3590", FS_3590, 2147483647},          {"3590E", "FS_3590E", FS_3590E, 2147483647},
      {"DLT", "FS_DLT", FS_DLT, 2147483647},             {"DLT4000", "FS_DLT4000", FS_DLT4000, 2147483647},
      {"DLT7000", "FS_DLT7000", FS_DLT7000, 2147483647}, {"DLT8000", "FS_DLT8000", FS_DLT8000, 2147483647},
      {"SDLT600", "FS_SDLT600", FS_SDLT600, 2147483647}, {"LTO", "FS_LTO", FS_LTO, 2147483647},
      {"LTO2", "FS_LTO2", FS_LTO2, 2147483647},          {"LTO3", "FS_LTO3", FS_LTO3, 2147483647},
      {"3592", "FS_3592", FS_3592, 2147483647},
  };
  for (size_t i = 0; i < families.size(); ++i) {
    families[i].word = rows[i].word;
    families[i].optionWord = rows[i].optionWord;
    families[i].typeCode = rows[i].code;
    families[i].maxRecordLength = rows[i].maxRecordLength;
  }
}

FsRoot::~FsRoot() = default;

FsRoot* FsRoot::find() { return theRoot.get(); }

// Both checks are needed. ut_kelvo_ may itself run the preset and create the root. Only when it
// has not does sg_open_ start the file system's own start-up.
FsRoot& FsRoot::get() {
  if (!theRoot) {
    // The layer starts with the base library (which presets it, loads the
    // site file and re-initialises it); when the base library started before
    // (the root was ended since), the file system's own start-up runs here.
    ut_kelvo_(" ", 1);
    if (!theRoot) {
      int32_t status = 0;
      sg_open_(" ", &status, 1);
    }
  }
  return *theRoot;
}

// Works in this order: slave records, then every ident structure, then the root structure, then
// the root object. Resetting the common block clears common.root, which is what lets the next
// fs_preset_ build a new root instead of returning early.
void FsRoot::discard() {
  if (!theRoot) return;
  FsSlaves::forget();
  for (auto const& entry : theRoot->idents) {
    int32_t id = entry.first;
    ss_remove_(&id);
  }
  theRoot->idents.clear();
  int32_t id = theRoot->id;
  ss_remove_(&id);
  theRoot.reset();
  fsCommon() = FsCommon();
  fs_base = 0;
  fs_dummy = 0;
  fs_testing = 0;
}

// remoteTable has no limit field, so fs_alloc_ never resizes it. Any element other than the six
// table constants stops with a fatal error.
std::vector<int32_t>& FsRoot::table(int32_t element) {
  switch (element) {
    case tableDisk:
      return diskTable;
    case tableTape:
      return tapeTable;
    case tableFortran:
      return fortranTable;
    case tableC:
      return cTable;
    case tableVlr:
      return vlrTable;
    case tableRemote:
      return remoteTable;
    default:
      ErFacility::fatal("FS_table", 42, "Unknown ident table %d.", element);
  }
}

// A linear search over the 15 families that returns the first whose typeCode matches.
FsRoot::Family* FsRoot::family(int32_t typeCode) {
  for (Family& f : families)
    if (f.typeCode == typeCode) return &f;
  return nullptr;
}

// Exact words map one to one. Any word starting with "DLT" gives 6, so "DLT8000" gives 6, and any
// word starting with "LTO" gives 8, so "LTO3" gives 8. "3592" and every unknown word fall through
// to 9.
int FsRoot::remoteField(std::string const& word) {
  if (word == "round") return 0;
  if (word == "square") return 1;
  if (word == "cartridge") return 2;
  if (word == "3490") return 3;
  if (word == "3590E") return 4;
  if (word == "3590") return 5;
  if (word.compare(0, 3, "DLT") == 0) return 6;
  if (word == "SDLT600") return 7;
  if (word.compare(0, 3, "LTO") == 0) return 8;
  return 9;
}

// A function-local static, built on first use. discard resets it by assignment rather than
// destroying it.
FsCommon& fsCommon() {
  static FsCommon common;
  return common;
}

extern "C" {

void fs_cpreset_(int32_t* root, int32_t* dummy, int32_t* testing) {
  fs_base = *root;
  fs_dummy = *dummy;
  fs_testing = *testing;
}

// Runs once per root: a nonzero common.root returns at once, so a second call keeps the same root
// and name-check ident.
void fs_preset_() {
  FsCommon& common = fsCommon();
  if (common.root != 0) return;

  char value[129];
  // Matches substrings and is case-sensitive. An empty FSDEBUG still turns debugPrint on, and
  // "notrace" turns trace on because it contains "trace".
  if (UT_getenv("FSDEBUG", value, 128)) {
    std::string text = FixedText::trimmed(value, static_cast<int32_t>(std::strlen(value)));
    common.debugPrint = text.find("dummy") == std::string::npos;
    common.testing = text.find("testing") != std::string::npos;
    common.trace = text.find("trace") != std::string::npos;
    common.statistics = text.find("statistics") != std::string::npos;
    if (text.find("fake") != std::string::npos) oc_fake_();
    if (text.find("ocdebug") != std::string::npos) oc_debug_();
  }

  int32_t workspace = ss_init_();
  int32_t length = rootLength;
  std::vector<int32_t> codes = integerCodes(rootLength);
  // The root object exists before its structure id is known. common.root is set as soon as the id
  // is.
  theRoot.reset(new FsRoot);
  FsRoot& root = *theRoot;
  root.id = ss_define_(&workspace, &length, codes.data());
  common.root = root.id;

  char host[21];
  ut_hostname_(host, 20);
  root.thisHost = FixedText::trimmed(host, 20);

  // Sizes the tables to the default limits, each 4 except tapes at 0. A maxFortran of 4 is below
  // 5, so no standard unit is registered yet.
  fs_alloc_();

  // The switches are passed as logical values, -1 for on and 0 for off.
  int32_t debugPrint = common.debugPrint ? -1 : 0, testing = common.testing ? -1 : 0;
  fs_cpreset_(&root.id, &debugPrint, &testing);

  for (int c = 0; c < 128; ++c) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // The c != 0 test is needed because strchr also finds the terminating NUL, which would
    // otherwise mark character 0 as valid.
    common.validCharacter[c] = letter || (c != 0 && std::strchr("/.~-_\\#@", c) != nullptr);
  }
  if (ut_ismachine_("NT", 2)) common.validCharacter[' '] = true;

  // A spare ident under the root, used to check names when no real ident exists.
  root.nameCheckIdent = fs_newcmn_(&root.id);
}

// Requires an existing root. Fortran units 5, 6 and 7 go into entries 4, 5 and 6. Only free (0)
// entries are filled, so calling this again keeps the idents already registered.
void fs_alloc_() {
  FsRoot& root = *theRoot;
  resize(root.diskTable, root.maxDisk);
  resize(root.tapeTable, root.maxTape);
  resize(root.fortranTable, root.maxFortran);
  resize(root.cTable, root.maxC);
  resize(root.vlrTable, root.maxVlr);
  std::vector<int32_t>& fortran = root.fortranTable;
  if (root.maxFortran >= 5 && fortran[4] == 0) fortran[4] = standardUnit(root, 5, "Standard Input");
  if (root.maxFortran >= 6 && fortran[5] == 0) fortran[5] = standardUnit(root, 6, "Standard Output");
  // Standard error is registered only while unit 7 is connected. The flag records this so that
  // fs_unwind_ leaves entry 6 open as well.
  if (root.maxFortran >= 7 && fortran[6] == 0 && FortranUnits::connected(7)) {
    root.standardErrorRegistered = true;
    fortran[6] = standardUnit(root, 7, "Standard Error");
  }
}
}
