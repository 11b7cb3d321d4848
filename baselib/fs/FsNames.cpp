// Name completion, option checks, callbacks and completed requests.
#include "baselib/fs/FsNames.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/UtBits.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/base/UtText.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsNeighbours.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsSlave.h"

using namespace Fs;

namespace {

// Compares only the first strlen(prefix) characters, so a string shorter than the prefix never
// matches.
bool startsWith(std::string const& s, char const* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// An empty result means getcwd failed; callers report this as FS_OSHIT.
std::string currentDirectory() {
  std::vector<char> buffer(PATH_MAX + 1);
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return std::string();
  return buffer.data();
}

// A name of the layer's own: scratch directory, host, counter and number.
std::string scratchName(FsRoot& root) {
  // Incremented before use, so the first name of a run uses counter 1.
  ++root.scratchCounter;
  // A slave uses its process id, others the job number; a job number of 0 also falls back to the
  // process id. Example: counter 3, number 4521 gives "0003.004521" after the scratch directory
  // and host.
  int32_t number = root.slave ? static_cast<int32_t>(getpid()) : ut_jobnumber_();
  if (number == 0) number = static_cast<int32_t>(getpid());
  char tail[32];
  std::snprintf(tail, sizeof tail, "%04d.%06d", root.scratchCounter, number);
  return root.scratchDirectory + root.thisHost + tail;
}

}  // namespace

namespace FsNames {

// An ident that is not found gives type 0, which check treats as neither disk nor tape.
int32_t typeOf(int32_t ident) {
  FsIdent* i = FsIdent::find(ident);
  return i != nullptr ? i->type : 0;
}

void check(std::string& name, int32_t ident, int32_t& status, bool pattern) {
  FsRoot& root = FsRoot::get();
  FsCommon& common = fsCommon();
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (size_t at; (at = name.find("//")) != std::string::npos;) name.erase(at, 1);
  if (name.empty()) {
    status |= FS_BADNAME;
    return;
  }
  // A trailing slash marks the name bad but completion still goes on.
  if (name.back() == '/') status |= FS_BADNAME;

  int32_t type = typeOf(ident);
  if (startsWith(name, "????")) {
    if (type == FS_DISK) {
      if (FsIdent* i = FsIdent::find(ident)) i->deleteOnClose = true;
      if (name == "????") {
        name = scratchName(root);
        return;
      }
      std::string rest = name.substr(4);
      if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
      name = root.scratchDirectory + rest;
    } else if (type == FS_TAPE) {
      if (name != "????") status |= FS_BADNAME;
      return;
    } else {
      status |= FS_BADNAME;
      return;
    }
  }

  bool nt = ut_ismachine_("NT", 2) != 0;
  // Off NT a drive prefix such as "c:" is dropped. On NT it stays: its two characters skip the
  // character check, and the name is then returned without completion.
  if (!nt && name.size() >= 2 && name[1] == ':') name.erase(0, 2);
  bool drive = name.size() >= 2 && name[1] == ':';
  for (size_t k = drive ? 2 : 0; k < name.size(); ++k) {
    unsigned char c = static_cast<unsigned char>(name[k]);
    // The c != 0 test is needed because strchr also finds the terminator, which would let a NUL
    // byte pass as a wildcard.
    if (pattern && std::strchr("*?[]!", c) != nullptr && c != 0) continue;
    if (c >= 128 || !common.validCharacter[c]) {
      status |= FS_BADNAME;
      return;
    }
  }
  // Tape names and drive names are not completed against a directory.
  if (type == FS_TAPE || drive) return;

  // Only "~/" is expanded. With HOME "/home/u" or "/home/u/", "~/a" becomes "/home/u/a"; an unset
  // HOME is FS_OSHIT and an empty one FS_BADNAME.
  if (startsWith(name, "~/")) {
    char const* home = std::getenv("HOME");
    if (home == nullptr) {
      root.errorText = "Could not get home directory.";
      status |= FS_OSHIT;
      return;
    }
    std::string h = home;
    if (h.empty()) {
      status |= FS_BADNAME;
      return;
    }
    name = h + (h.back() == '/' ? name.substr(2) : name.substr(1));
  }
  if (name[0] == '/') return;

  std::string cwd = currentDirectory();
  if (cwd.empty()) {
    root.errorText = "Could not get current directory.";
    status |= FS_OSHIT;
    return;
  }
  // Only one leading "../" is resolved, and the result is returned at once: with cwd "/w/sub",
  // "../x" becomes "/w/x".
  if (startsWith(name, "../")) {
    name = cwd.substr(0, cwd.rfind('/') + 1) + name.substr(3);
    return;
  }
  if (startsWith(name, "./")) name.erase(0, 2);
  // With cwd "/w", "e" becomes "/w/e"; with cwd "/", no second slash is added.
  name = cwd + (cwd.back() == '/' ? "" : "/") + name;
}

}  // namespace FsNames

extern "C" {

void fs_chkname_(char* name, int32_t* ident, int32_t* status, int32_t nameLength) {
  std::string whole = FixedText::whole(name, nameLength);
  int32_t local = 0;
  FsNames::check(whole, *ident, local);
  // A completed name longer than the field is refused and the field keeps its old text; the
  // check's own bits are still added to the status.
  if (static_cast<int32_t>(whole.size()) > nameLength) {
    FsRoot::get().errorText = "File name too long: " + whole;
    *status |= local | FS_BADNAME;
    return;
  }
  FixedText::fill(name, nameLength, whole);
  *status |= local;
}

void fs_fullname_(char* name, int32_t nameLength) {
  FsRoot& root = FsRoot::get();
  std::string whole = FixedText::trimmed(name, nameLength);
  int32_t status = 0;
  // Checks against root.nameCheckIdent; on any failure the field is left unchanged and no status
  // reaches the caller.
  FsNames::check(whole, root.nameCheckIdent, status);
  if ((status == 0 || status == FS_SUCCESS) && static_cast<int32_t>(whole.size()) <= nameLength)
    FixedText::fill(name, nameLength, whole);
}

char* FS_fullname(char* name) {
  char field[128];
  // At most 128 characters are read into the blank-padded field; the completed name and its
  // terminator are then written back over the caller's buffer.
  FixedText::fill(field, sizeof field, std::string(name, strnlen(name, sizeof field)));
  fs_fullname_(field, sizeof field);
  std::string completed = FixedText::trimmed(field, sizeof field);
  std::memcpy(name, completed.c_str(), completed.size() + 1);
  return name;
}

void fs_chkopts_(int32_t* option, int32_t* size, int32_t* status) {
  FsRoot& root = FsRoot::get();
  // Every check runs, so one call can set FS_BADPARAM more than once, and the last failing check's
  // text is the one left.
  int32_t type = *option & typeMask;
  if (type < 1 || type > 6) {
    *status |= FS_BADPARAM;
    root.errorText = "Bad object type for file";
  }
  if ((*option & FS_READONLY) != 0 && (*option & (FS_CREATE | FS_DELETE)) != 0) {
    *status |= FS_BADPARAM;
    root.errorText = "FS_READONLY with FS_CREATE or FS_DELETE.";
  }
  if (*size > 0 && (*option & FS_CREATE) == 0) {
    *status |= FS_BADPARAM;
    root.errorText = "Can only give fsize when creating a file.";
  }
}

void fs_clsopt_(int32_t* ident, int32_t* option, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  int32_t local = 0;
  // Unknown bits, DELETE together with KEEP, and DELETE on a read-only ident are collected first;
  // rewind and unload options on anything but tape or VLR return at once.
  if ((*option & ~(FS_DELETE | FS_KEEP | FS_NOREWIND | FS_NOUNLOAD)) != 0) local |= FS_BADPARAM;
  if ((*option & FS_DELETE) != 0 && (*option & FS_KEEP) != 0) local |= FS_BADPARAM;
  if ((*option & FS_DELETE) != 0 && i.readOnly) local |= FS_PROTECTED;
  if ((*option & (FS_NOREWIND | FS_NOUNLOAD)) != 0 && i.type != FS_TAPE && i.type != FS_VLR) {
    *status |= local | FS_BADPARAM;
    return;
  }
  *status |= local;
  // Any bit already in the status, including bits set before this call, leaves the keep or delete
  // setting unchanged; with neither option given it also stays as it was.
  if (*status != 0) return;
  if ((*option & FS_KEEP) != 0)
    i.deleteOnClose = false;
  else if ((*option & FS_DELETE) != 0)
    i.deleteOnClose = true;
}

int32_t fs_fixopt_(int32_t* ident) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord* disk = i.type == FS_DISK ? i.disk() : nullptr;
  if (disk == nullptr) return 0;
  int32_t option = 0;
  // Header word 10 selects the area; words 4, 44 and 5 add their bit only when they hold -1.
  // Example: a spool area with word 4 at -1 gives FS_SPOOL + FS_LOCK.
  switch (disk->header[10]) {
    case areaData:
      option += FS_DATA;
      break;
    case areaSpool:
      option += FS_SPOOL;
      break;
    case areaScratch:
      option += FS_SCR;
      break;
    default:
      break;
  }
  if (disk->header[4] == -1) option += FS_LOCK;
  if (disk->header[44] == -1) option += FS_ZERO;
  if (disk->header[5] == -1) option += FS_NOEXTEND;
  return option;
}

int32_t FS_callback(int32_t option, char const* name, int32_t recordLength, int32_t size, int32_t ident,
                    int32_t status) {
  FsRoot& root = FsRoot::get();
  for (size_t k = 0; k < root.callbacks.size(); ++k) {
    // The entry is copied before its function runs, and the size is read again on each pass; only
    // entries whose type and name pattern both match are called.
    FsRoot::CallbackEntry const entry = root.callbacks[k];
    if (entry.type != (option & typeMask) || !UT_match(name, entry.pattern.c_str())) continue;
    int32_t result = entry.function(option, name, recordLength, size, ident, status);
    if (result != 1) return result;
  }
  return 1;
}

int32_t fs_callback_(int32_t* option, char const* name, int32_t* recordLength, int32_t* size, int32_t* ident,
                     int32_t* status, int32_t nameLength) {
  // The fixed-length name is trimmed into a terminated string for the callbacks.
  std::string text = FixedText::trimmed(name, nameLength);
  return FS_callback(*option, text.c_str(), *recordLength, *size, *ident, *status);
}

void fs_clearcallbacks_() {
  FsRoot& root = FsRoot::get();
  root.callbacks.clear();
  root.callbacksPresent = false;
}

void fs_dummyio_(int32_t* kind, int32_t* ident, int32_t* count, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  // Only tape, disk and VLR idents that have an object are accepted; anything else is fatal.
  if ((i.type != FS_TAPE && i.type != FS_DISK && i.type != FS_VLR) || !i.object)
    ErFacility::fatal("FS_dummyio", 42, "Bad type of object.");
  FsRequest request;
  request.kind = *kind;
  request.count = *count;
  // Recorded as already done, done equal to the count and state 1, and counted among the object's
  // finished requests.
  request.done = *count;
  request.status = *status;
  request.state = 1;
  i.object->requests.push_back(request);
  ++i.object->finished;
}

void fs_getstr_(int32_t* ident, void* words, char const* text, int32_t* bytes, int32_t textLength) {
  ut_getstr_(static_cast<char*>(words), text, &textLength, *bytes);
  // The peer is the slave of a remote ident; for any other the peer is
  // this process and nothing is swapped.
  FsSlave::File* remote = FsSlave::fileOf(*ident);
  int32_t channel = remote != nullptr ? remote->slave->channel : 0, about = CcAbout::switched;
  // A channel of 0 asks nothing and leaves the list 0, so nothing is swapped.
  int32_t list = channel == 0 ? 0 : cc_getinfo_(&channel, " ", &about, 1);
  if (list != 0) {
    int32_t swapped = ir_getlsr_(&list);
    // Bit 0 of the value says the peer has the other byte order.
    if (swapped & 1) {
      // The word count is bytes / 4, so up to three trailing bytes are never swapped.
      int32_t n = *bytes / 4;
      ut_byteswapi_(words, &n);
    }
  }
}
}
