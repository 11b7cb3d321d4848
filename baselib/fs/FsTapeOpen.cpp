// Opening tapes: the family, density and drive list of the option word, the
// tape object, the mount request to the operator (or the scratch-tape
// command) and the drive it names; closing every tape at shutdown.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsNames.h"
#include "baselib/fs/FsNeighbours.h"
#include "baselib/fs/FsRemote.h"
#include "baselib/fs/FsReport.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsTape.h"
#include "baselib/fs/FsUtil.h"

using namespace Fs;

namespace {

// The option bits a tape open takes.
constexpr int32_t tapeOptions = 0x7ff9ef04;
// Option bits that select the tape family and the density. fs_opent_ falls back to
// root.defaultTape or root.defaultDensity when the selected bits are zero.
constexpr int32_t kindMask = 0x64880000, densityMask = 0x3700000;

// One row per family code, with three spellings so that each text gets the form its reader
// expects.
struct Kind {
  int32_t code;
  char const* premount;  // the name the premount step gives the operator
  char const* tdrive;    // the name the drive assignment of an open tape gives
  char const* missing;   // the family in "There are no ... tapes on this system."
};

// Rows may differ across the three spellings. FS_3590E asks the operator for "3590e" but reports
// "There are no 3590 tapes", and DLT 4000 is "dlt4000", "DLT4000" and "DLT 4000".
Kind const kinds[] = {
    {FS_ROUND, "round", "round", "round"},           {FS_CARTRIDGE, "cartridge", "cartridge", "cartridge"},
    {FS_SQUARE, "square", "square", "square"},       {FS_3490, "3490", "3490", "3490"},
    {FS_3590, "3590", "3590", "3590"},               {FS_3590E, "3590e", "3590e", "3590"},
    {FS_DLT, "dlt", "DLT", "DLT"},                   {FS_DLT4000, "dlt4000", "DLT4000", "DLT 4000"},
    {FS_DLT7000, "dlt7000", "DLT7000", "DLT 7000"},  {FS_DLT8000, "dlt8000", "DLT8000", "DLT 8000"},
    {FS_SDLT600, "sdlt600", "SDLT600", "SDLT 600"},  {FS_LTO, "lto", "LTO", "LTO"},
    {FS_LTO2, "lto2", "LTO2", "LTO2"},               {FS_LTO3, "lto3", "LTO3", "LTO3"},
    {FS_3592, "3592", "3592", "3592"},
};

// Linear search of kinds. A code with no row gives nullptr, and every caller in this file fails
// the call on that.
Kind const* kindOf(int32_t code) {
  for (Kind const& k : kinds)
    if (k.code == code) return &k;
  return nullptr;
}

int64_t systemClock() { return static_cast<int64_t>(std::time(nullptr)); }
// The clock behind FsTape::now(), which stamps mountTime. setClock can swap it.
int64_t (*theClock)() = systemClock;

// Reads an environment variable with trailing blanks removed. An unset variable, or one that is
// all blanks, gives "". For example, "job7  " gives "job7".
std::string envText(char const* name) {
  char const* value = std::getenv(name);
  std::string text = value != nullptr ? value : "";
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// The drive-name list of the family for the density, -1 for none.
int32_t listFor(FsRoot::Family const& f, int32_t density) {
  // The result indexes family.lists, and fs_opent_ turns an index past the end into -1. Round
  // tapes map 6250/1600/800 to lists 0/1/2 and any other density to -1. Cartridges map low to 0
  // and high to 1. The three DLT models map high density to list 1 and all else to 0. Any other
  // family always gets 0.
  switch (f.typeCode) {
    case FS_ROUND:
      return density == FS_6250 ? 0 : density == FS_1600 ? 1 : density == FS_800 ? 2 : -1;
    case FS_CARTRIDGE:
      return density == FS_LODENSITY ? 0 : density == FS_HIDENSITY ? 1 : -1;
    case FS_DLT4000:
    case FS_DLT7000:
    case FS_DLT8000:
      return density == FS_HIDENSITY ? 1 : 0;
    default:
      return 0;
  }
}

// Gets the tape mounted: through the operator daemon, by telling the operator
// which tape to load (drive 99), or from the scratch-tape command (drive 99).
// The label (20 characters) becomes the one mounted.
int32_t requestMount(std::string& label, int32_t readOnly, std::string const& kind, int32_t lowest, int32_t highest,
                     bool scratch, bool checkCommand, char const* routine) {
  FsRoot& root = FsRoot::get();
  char field[20];
  FixedText::fill(field, sizeof field, label);
  char type[10];
  FixedText::fill(type, sizeof type, kind);
  // The daemon path, also used for scratch tapes when the site defaults to it. The daemon chooses
  // the drive and may rewrite the 20-character label, which is read back from field.
  if (root.opDaemon || (scratch && root.scratchTapeDefault)) {
    int32_t drive = 0;
    oc_mnttape_(field, &readOnly, type, &lowest, &highest, &drive, sizeof field, sizeof type);
    label = FixedText::trimmed(field, sizeof field);
    return drive;
  }
  // No daemon and a named tape: the operator is only told, so the label stays as asked and drive
  // 99 is returned.
  if (!scratch) {
    std::string text = "Mount tape \"" + label + "\" (" + kind + ").";
    oc_opmessage_(text.data(), static_cast<int32_t>(text.size()));
    return 99;
  }
  // The buffer holds one byte more than the 20 that ut_jobproject_ and ut_getuser_ are told to
  // fill.
  char buffer[21];
  ut_jobproject_(buffer, 20);
  std::string project = FixedText::trimmed(buffer, 20);
  std::string job = envText("JOB_NAME");
  // Without JOB_NAME the job is identified by the process, for example "PID:4711".
  if (job.empty()) job = "PID:" + std::to_string(static_cast<int>(::getpid()));
  ut_getuser_(buffer, 20);
  std::string user = FixedText::trimmed(buffer, 20);
  std::vector<std::string> command = FsTape::commandWords(root.scratchTapeCommand);
  std::string shown = root.scratchTapeCommand;
  // Each flag and its value are pushed as separate argv words and run without a shell. A value
  // with blanks, such as a project "north sea", therefore stays one argument.
  std::pair<char const*, std::string> const arguments[] = {{"-p", project}, {"-j", job}, {"-u", user}, {"-t", kind}};
  for (auto const& [flag, value] : arguments) {
    command.push_back(flag);
    command.push_back(value);
    shown += std::string(" ") + flag + " " + value;
  }
  std::printf("Get scratch tape:%s\n", shown.c_str());
  std::fflush(stdout);
  int32_t status = 0;
  std::string got = FsTape::scratchLabel(command, status);
  // Only fs_premount_ passes checkCommand true. FS_OSHIT comes from scratchLabel when the command
  // is empty, a pipe or fork fails, or exec fails.
  if (checkCommand && status == FS_OSHIT) ErFacility::failCall(routine, 62, "Could not open scratch.");
  std::printf("Got scratch tape:%s\n", got.c_str());
  std::fflush(stdout);
  // A blank label fails on both the checked and unchecked paths, so an empty word from the command
  // never becomes the tape name.
  if (got.empty()) ErFacility::failCall(routine, 42, "Got a blank scratch tape name.");
  label = got;
  return 99;
}

// The prepared ident of an open on a named drive, filled as fs_open_ fills its own.
int32_t prepare(int32_t option, std::string const& name) {
  // A fresh common ident, filled the way fs_opent_ expects a prepared one. fs_opendrv_ discards it
  // whether the open succeeds, fails or throws.
  FsRoot& root = FsRoot::get();
  int32_t prepared = fs_newcmn_(&root.id);
  FsIdent& p = FsIdent::of(prepared);
  // With FS_STATUS the fail mode is 0; otherwise it is -1.
  p.failMode = (option & FS_STATUS) != 0 ? 0 : -1;
  p.type = option & typeMask;
  p.scratch = name == "????";
  p.create = (option & FS_CREATE) != 0;
  p.readOnly = (option & FS_READONLY) != 0;
  p.deleteOnClose = (option & FS_DELETE) != 0;
  p.remote = false;
  return prepared;
}

}  // namespace

namespace FsTape {

std::string kindName(int32_t typeCode, bool premount, char const* routine) {
  Kind const* k = kindOf(typeCode);
  if (k == nullptr) ErFacility::failCall(routine, 42, "Bad type of tape.");
  // premount picks the lowercase spelling sent to the operator in fs_premount_. Otherwise it picks
  // the one fs_tdrive_ sends, for example "lto2" versus "LTO2".
  return premount ? k->premount : k->tdrive;
}

// Passing nullptr restores the system clock.
void setClock(int64_t (*clock)()) { theClock = clock != nullptr ? clock : systemClock; }

int64_t now() { return theClock(); }

// Splits only on blanks and tabs, with no quoting. For example, "cmd --pool 'a;b'" gives cmd,
// --pool and 'a;b', with the quotes kept.
std::vector<std::string> commandWords(std::string const& text) {
  std::vector<std::string> list;
  size_t at = 0;
  while (at < text.size()) {
    size_t start = text.find_first_not_of(" \t", at);
    if (start == std::string::npos) break;
    size_t end = text.find_first_of(" \t", start);
    list.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    at = end == std::string::npos ? text.size() : end;
  }
  return list;
}

// On any failure FS_OSHIT is OR-ed into status, so earlier bits are kept, and "" is returned.
std::string scratchLabel(std::vector<std::string> const& command, int32_t& status) {
  if (command.empty()) {
    status |= FS_OSHIT;
    return "";
  }
  int out[2], report[2];
  if (::pipe(out) != 0) {
    status |= FS_OSHIT;
    return "";
  }
  // The report pipe is close-on-exec. A successful exec closes the child's write end, so the
  // parent's read sees end of file; a failed exec writes errno into it instead.
  if (::pipe2(report, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    status |= FS_OSHIT;
    return "";
  }
  std::vector<char*> argv;
  for (std::string const& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  // Flushing every stream before fork keeps buffered output from being written twice, once by each
  // process.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  // In the child, standard output goes into the pipe and the unused ends are closed before exec.
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::close(report[0]);
    ::execvp(argv[0], argv.data());
    int e = errno;
    ssize_t ignored = ::write(report[1], &e, sizeof e);
    (void)ignored;
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(report[1]);
  // If fork failed, the parent closes the read ends too and reports failure.
  if (pid < 0) {
    ::close(out[0]);
    ::close(report[0]);
    status |= FS_OSHIT;
    return "";
  }
  int e = 0;
  // This blocks until the child has either exec'd (end of file, so failed stays false) or written
  // a whole errno.
  bool failed = ::read(report[0], &e, sizeof e) == static_cast<ssize_t>(sizeof e);
  ::close(report[0]);
  // The first word, at most 20 characters; the rest of the output is not read.
  std::string word;
  char c = 0;
  bool inWord = false;
  // Reads one byte at a time. It stops at 20 characters, at the first whitespace after the word,
  // at end of output, or after 4096 bytes. For example, "  ABCDEFGHIJKLMNOPQRSTUVWXYZ rest" gives
  // "ABCDEFGHIJKLMNOPQRST".
  for (size_t seen = 0; !failed && seen < 4096 && word.size() < 20; ++seen) {
    ssize_t got = ::read(out[0], &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (inWord) break;
      continue;
    }
    inWord = true;
    word += c;
  }
  ::close(out[0]);
  // The read end is already closed, so further writes by the command fail instead of filling the
  // pipe, and waitpid can return. Its exit status is not examined.
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (failed) status |= FS_OSHIT;
  return word;
}

// The name field is padded with blanks to at least 128 characters. assigned is -1, so fs_opent_
// skips fs_tdrive_ and no mount request goes out for this drive.
void openOnDrive(int32_t option, std::string& name, int32_t& prepared, int32_t drive, int32_t& ident,
                 int32_t& status) {
  std::vector<char> field(std::max<size_t>(name.size(), 128), ' ');
  std::copy(name.begin(), name.end(), field.begin());
  int32_t assigned = -1, recordLength = 0, size = 0;
  fs_opent_(&option, field.data(), &recordLength, &size, &prepared, &assigned, &status, &ident,
            static_cast<int32_t>(field.size()));
  name = FixedText::trimmed(field.data(), static_cast<int32_t>(field.size()));
  // On failure the ident, if one was made, is left to the caller to dismount and remove.
  if (status != 0 || ident == 0) return;
  tapeOf(FsIdent::of(ident))->drive = drive;
  // With the drive set, fs_check_ checks the open tape, and its status becomes the caller's.
  int32_t ignore = 0, success = 0, retry = 0;
  fs_check_(&ident, &ignore, &success, &retry, &status);
}

void open(int32_t option, std::string& name, int32_t& prepared, int32_t& ident, int32_t& status) {
  FsRoot& root = FsRoot::get();
  // A slave passes assigned 0, so fs_opent_ asks for the drive itself through fs_tdrive_, or opens
  // the tape remotely.
  if (root.slave) {
    std::vector<char> field(std::max<size_t>(name.size(), 128), ' ');
    std::copy(name.begin(), name.end(), field.begin());
    int32_t assigned = 0, recordLength = 0, size = 0;
    fs_opent_(&option, field.data(), &recordLength, &size, &prepared, &assigned, &status, &ident,
              static_cast<int32_t>(field.size()));
    name = FixedText::trimmed(field.data(), static_cast<int32_t>(field.size()));
    return;
  }
  char label[20], host[20];
  FixedText::fill(label, sizeof label, name);
  // An option word without a family takes the site's, as the tape object does.
  int32_t kind = (option & kindMask) != 0 ? option & kindMask : root.defaultTape;
  // -1 stands for read-only, as in the other open routines here.
  int32_t readOnly = (option & FS_READONLY) != 0 ? -1 : 0, drive = 0, st = 0;
  fs_premount_(label, &kind, &readOnly, &drive, host, &st, sizeof label, sizeof host);
  if (st != FS_SUCCESS) {
    status |= st;
    return;
  }
  std::string const where = FixedText::trimmed(host, sizeof host);
  // host is a 20-character field, so only the first 20 characters of this host's name are
  // compared.
  if (where != root.thisHost.substr(0, 20)) {
    // The drive is on another host: opened there through its slave server.
    std::string remote = where + ":" + name;
    int32_t recordLength = 0, size = 0;
    // The name is sent as "host:label" with the drive fs_premount_ chose.
    fs_rfopendrv_(option, remote, drive, &recordLength, &size, prepared, &ident, &status);
    return;
  }
  openOnDrive(option, name, prepared, drive, ident, status);
}

}  // namespace FsTape

extern "C" {

// status bits are OR-ed in throughout, and the call returns before building anything if any bit is
// set. A successful open adds one to root.openTape.
void fs_opent_(int32_t* option, char* name, int32_t* recordLength, int32_t* size, int32_t* prepared, int32_t* assigned,
               int32_t* status, int32_t* ident, int32_t nameLength) {
  FsRoot& root = FsRoot::get();
  FsIdent& p = FsIdent::of(*prepared);
  // The limit is checked before the option word is looked at. With FS_MAXTAPE 2 the third open is
  // refused.
  if (root.openTape >= root.maxTape) {
    *status |= FS_OSHIT;
    root.errorText = "Too many tape files open.";
    return;
  }
  // Stray bits are recorded, but checking goes on so that later faults add their bits too before
  // the return below.
  if ((*option & ~tapeOptions) != 0) *status |= FS_BADPARAM;
  int32_t kind = *option & kindMask;
  if (kind == 0) kind = root.defaultTape;
  int32_t density = *option & densityMask;
  if (density == 0) density = root.defaultDensity;
  FsRoot::Family* family = root.family(kind);
  Kind const* k = kindOf(kind);
  // An unknown family fails the call outright rather than setting a status bit.
  if (family == nullptr || k == nullptr) ErFacility::failCall("FS_opent", 42, "Unknown type of tape.");
  std::string label = FixedText::trimmed(name, nameLength);
  bool remote = false;
  int32_t list = -1;
  // A firstDrive of -1 means the family has no drives here. The tape is then taken from the host
  // configured for the family's remote field, and "host:label" is written back into name. With no
  // such host the open is refused with a message.
  if (family->firstDrive == -1) {
    std::string const& host = root.remoteTapeHosts[static_cast<size_t>(FsRoot::remoteField(family->word))];
    if (!host.empty()) {
      label = host + ":" + label;
      FixedText::fill(name, nameLength, label);
      remote = true;
    } else {
      *status |= FS_BADPARAM;
      p.setError(std::string("There are no ") + k->missing + " tapes on this system.");
    }
  } else {
    // For example, DLT 7000 at high density gives list 1, "c1@c2": two drives from 10, so the
    // range is 10..11.
    list = listFor(*family, density);
    if (list >= static_cast<int32_t>(family->lists.size())) list = -1;
  }
  int32_t first = family->firstDrive, count = 0;
  if (!remote) {
    if (list < 0) {
      *status |= FS_BADPARAM;
    } else {
      count = static_cast<int32_t>(family->lists[static_cast<size_t>(list)].size());
      // Square scratch tapes are narrowed so that they leave out the 3490 drives.
      if (kind == FS_SQUARE && p.scratch) fs_nsquareout_(&first, &count);
      if (count == 0) *status |= FS_BADPARAM;
    }
  }
  if ((*option & FS_NOLABEL) != 0 && (*option & FS_LABEL) != 0) *status |= FS_BADPARAM;
  int32_t mode = 0x2000;
  if ((*option & FS_SYNC) != 0 && (*option & FS_ASYNC) != 0)
    *status |= FS_BADPARAM;
  else if ((*option & FS_ASYNC) != 0)
    mode = 0x6000;
  // A refused option or kind is reported here rather than left to the slave,
  // which would otherwise hold a tape open behind a failed open.
  if (*status != 0) return;
  // Bit 1 of assigned set means the caller already holds a drive, as openOnDrive does, so even a
  // remote family is opened here.
  if (remote && (*assigned & 1) == 0) {
    // Tapes of another host are opened through its slave server.
    fs_rfopen_(*option, label, recordLength, size, *prepared, ident, status);
    if (*status == 0) FixedText::fill(name, nameLength, label);
    return;
  }

  std::unique_ptr<FsTapeRecord> record(new FsTapeRecord);
  record->allowedModes = mode;
  record->endOfDataMarks = 2;
  record->listIndex = list;
  record->typeCode = kind;
  record->noRetry = (*option & FS_NORETRY) != 0 ? -1 : 0;
  record->firstDrive = first;
  // For example, first 20 with count 3 gives drives 20..22.
  record->lastDrive = first + count - 1;
  record->mediaCode = family->mediaCode;
  // FS_NOLABEL wins, then FS_LABEL, then the site's useLabel setting. Both bits together were
  // already refused above.
  record->labelled = (*option & FS_NOLABEL) != 0 ? 0 : (*option & FS_LABEL) != 0 ? -1 : root.useLabel ? -1 : 0;
  record->maxRecordLength = family->maxRecordLength;
  p.unit = -1;
  p.name = label;
  p.option = *option;
  p.remote = remote;
  *ident = fs_newid_(*prepared, tableTape, std::move(record));
  // With no assigned drive, a mount is requested now. If that fails, the ident already exists but
  // is not counted.
  if ((*assigned & 1) == 0) {
    fs_tdrive_(ident, status);
    if (*status != 0) return;
  }
  FsTapeRecord& t = *tapeOf(FsIdent::of(*ident));
  t.mountTime = FsTape::now();
  // counted records that openTape includes this ident, so cleanup in fs_opendrv_ decrements it
  // only then.
  t.counted = true;
  ++root.openTape;
}

void fs_premount_(char const* label, int32_t* kind, int32_t* readOnly, int32_t* drive, char* host, int32_t* status,
                  int32_t labelLength, int32_t hostLength) {
  FsRoot& root = FsRoot::get();
  *status = FS_SUCCESS;
  std::string const name = FsTape::kindName(*kind, true, "FS_premount");
  int32_t lowest = 0, highest = -1;
  bool any = false;
  // lowest and highest span every drive range of this family. With no range, highest stays -1
  // below lowest 0 and the call fails.
  for (FsRoot::DriveRange const& r : root.driveRanges) {
    if (r.typeCode != *kind) continue;
    lowest = any ? std::min(lowest, r.first) : r.first;
    highest = any ? std::max(highest, r.last) : r.last;
    any = true;
  }
  if (highest < lowest) ErFacility::failCall("FS_premount", 7, "Bad range of tape drives - check SG database.");
  std::string const asked = FixedText::trimmed(label, labelLength);
  for (int32_t attempt = 1;; ++attempt) {
    std::string mounted = asked;
    int32_t d = requestMount(mounted, *readOnly, name, lowest, highest, asked == "????", true, "FS_premount");
    // The drive that is returned must lie in some configured range, of any family, and that
    // range's host is returned with it.
    for (FsRoot::DriveRange const& r : root.driveRanges) {
      if (d >= r.first && d <= r.last) {
        *drive = d;
        FixedText::fill(host, hostLength, r.host);
        return;
      }
    }
    if (fsCommon().debugPrint) {
      std::printf("FS_premount: Could not find tape drive. Re-trying...\n");
      std::fflush(stdout);
    }
    // An operator who cannot be reached answers no drive at all: the request
    // is repeated a few times, then the open fails.
    if (attempt >= FsTape::mountAttempts) {
      root.errorText = formatted("FS_premount: No %s tape drive holds drive %d named for tape \"%s\".",
                                 name.c_str(), d, asked.c_str());
      *status = FS_ERROR;
      *drive = d;
      return;
    }
  }
}

void fs_tdrive_(int32_t* ident, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsTapeRecord& t = FsTape::record(i, "FS_tdrive");
  int32_t readOnly = i.readOnly ? -1 : 0;
  std::string const name = FsTape::kindName(t.typeCode, false, "FS_tdrive");
  // Only the first 20 characters go to the mount request. The label it returns, for example a
  // scratch label, replaces the ident's name.
  std::string label = i.name.substr(0, 20);
  // checkCommand is false, so a scratch command that could not run is not failed here unless the
  // label comes back blank.
  int32_t drive = requestMount(label, readOnly, name, t.firstDrive, t.lastDrive, i.scratch, false, "FS_tdrive");
  t.drive = drive;
  i.name = label;
  int32_t ignore = 0, success = 0, retry = 0;
  fs_check_(ident, &ignore, &success, &retry, status);
}

// The record-length argument is unused. *status and *ident start at zero, so a failure before the
// open leaves no ident.
void fs_opendrv_(int32_t* option, char* name, int32_t*, int32_t* size, int32_t* drive, int32_t* ident,
                 int32_t* status, int32_t nameLength) {
  *status = 0;
  *ident = 0;
  fs_chkopts_(option, size, status);
  std::string work = FixedText::trimmed(name, nameLength);
  int32_t prepared = prepare(*option, work);
  // If anything throws, the half-made open is undone (dismounted, ident removed, prepared
  // discarded) and the exception is passed on.
  try {
    if (*status == 0) FsTape::openOnDrive(*option, work, prepared, *drive, *ident, *status);
  } catch (...) {
    if (*ident != 0) {
      int32_t st = 0;
      FS_dismount(*ident, 0, 0, &st);
      fs_remid_(ident);
    }
    if (prepared != 0) FsIdents::discard(prepared);
    throw;
  }
  if (prepared != 0) FsIdents::discard(prepared);
  FsRoot& root = FsRoot::get();
  // Before the ident is removed, its message is copied to root.errorText. openTape is decremented
  // only if fs_opent_ counted this tape.
  if (*status != 0) {
    if (*ident != 0) {
      FsIdent& i = FsIdent::of(*ident);
      if (!i.errorText.empty()) root.errorText = i.errorText;
      int32_t st = 0;
      FS_dismount(*ident, 0, 0, &st);
      if (tapeOf(i)->counted) --root.openTape;
      fs_remid_(ident);
      *ident = 0;
    }
    root.lastOpenStatus = *status;
    return;
  }
  ++root.openCount;
  root.lastOpenStatus = FS_SUCCESS;
  *status = FS_SUCCESS;
  FsIdent& i = FsIdent::of(*ident);
  // Only a local tape has its possibly rewritten label copied back to the caller's name.
  if (!i.remote) FixedText::fill(name, nameLength, i.name);
  int32_t routine = FS_openCode;
  fs_finish_(ident, &routine, status);
}

// Shrinks the square drive range so that it excludes the 3490 drives at its start or end. For
// example, square 1..4 with 3490 at 1..2 gives first 3 and count 2; with 3490 at 3..4 it gives
// first 1 and count 2.
void fs_nsquareout_(int32_t* first, int32_t* count) {
  FsRoot& root = FsRoot::get();
  FsRoot::Family const* square = root.family(FS_SQUARE);
  FsRoot::Family const* c3490 = root.family(FS_3490);
  auto devices = [](FsRoot::Family const* f) {
    return f == nullptr || f->lists.empty() ? 0 : static_cast<int32_t>(f->lists[0].size());
  };
  int32_t s = square->firstDrive, sl = s + devices(square) - 1;
  int32_t c = c3490->firstDrive, cl = c + devices(c3490) - 1;
  // No 3490 drives: first and count are left as the caller passed them.
  if (c == -1) return;
  *first = s == c ? cl + 1 : s;
  if (sl == cl) sl = c - 1;
  *count = sl - *first + 1;
}

void fs_unwindt_(int32_t* status, int32_t* options) {
  FsRoot& root = FsRoot::get();
  int32_t format = 1, zero = 0;
  // An item list holding a single integer 0, set as each tape's fail mode, which is the value
  // prepare gives for FS_STATUS.
  int32_t list = ir_new_(&format);
  ir_puti_(&list, &zero);
  // Iterates over a copy, so the loop is unaffected by what fs_close_ does to root.tapeTable.
  std::vector<int32_t> const tapes = root.tapeTable;
  for (int32_t ident : tapes) {
    if (ident == 0) continue;
    int32_t about = FS_FAILMODE, st = 0;
    fs_setinfo_(" ", &ident, &about, &list, &st, 1);
    if (st != FS_SUCCESS) *status |= FS_ERROR;
    st = 0;
    int32_t closeOptions = *options;
    fs_close_(&ident, &closeOptions, &st);
    // A failed close marks FS_ERROR but does not stop the loop, so every remaining tape is still
    // closed.
    if (st != FS_SUCCESS) *status |= FS_ERROR;
  }
  ss_remove_(&list);
}
}
