// Stream files and Fortran-unit files.
#include "baselib/fs/FsStream.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/fs/FortranUnits.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDescriptor.h"
#include "baselib/fs/FsDisk.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsLock.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsUtil.h"

using namespace Fs;

namespace {

// The stream record of a stream file or tape image; a program error otherwise.
FsStreamRecord& streamOf(FsIdent& i) {
  // An ident without a stream record goes to ErFacility::fatal; the callers below rely on getting
  // a reference.
  FsStreamRecord* s = i.stream();
  if (s == nullptr) ErFacility::fatal("FS_stream", 42, "Bad type of object.");
  return *s;
}

}  // namespace

extern "C" {

void fs_openc_(int32_t* option, char const* name, int32_t* prepared, int64_t* size, int32_t* status, int32_t* ident,
               int32_t nameLength) {
  FsRoot& root = FsRoot::get();
  // The limit is checked before any file is touched, so a refused open creates nothing; the
  // open-limit test checks this.
  if (root.openC >= root.maxC) {
    root.errorText = "Too many C files open.";
    *status |= FS_OSHIT;
    return;
  }
  // Option bits outside this mask mark FS_BADPARAM. Checking goes on, so every fault found is ORed
  // in before the single return below.
  if ((*option & ~0x2a00f02) != 0) *status |= FS_BADPARAM;
  FsIdent& p = FsIdent::of(*prepared);
  // The descriptor mode follows the prepared ident: 1 to create, 2 for read-only, 4 otherwise.
  int32_t mode = p.create ? 1 : (p.readOnly ? 2 : 4);
  // FS_ZERO needs a size of at least 1 to fill.
  if ((*option & FS_ZERO) != 0 && *size < 1) *status |= FS_BADPARAM;
  if (*size < 0) {
    root.errorText = "Fsize must be >=0.";
    *status |= FS_BADPARAM;
  }
  if (*status != 0) return;
  std::string file = FixedText::trimmed(name, nameLength);
  int fd = FsDescriptor::open(*prepared, file, mode, *status);
  if (*status != 0) return;
  *ident = fs_newid_(*prepared, tableC, std::unique_ptr<FsTypeRecord>(new FsStreamRecord));
  FsIdent& i = FsIdent::of(*ident);
  i.unit = fd;
  i.name = file;
  i.option = *option;
  i.bypass = (*option & FS_BYPASS) != 0;
  // FS_alock gets the FS_READONLY bit of the option; fs_closec_ later calls it with -1.
  FS_alock(*ident, *option & FS_READONLY, status);
  if (*size != 0) {
    int64_t current = 0;
    int32_t local = 0;
    FS_fdsize(fd, &current, &local);
    int32_t zero = *option & FS_ZERO;
    // The file is only extended here, from its current size to the size asked, and zero-filled
    // when FS_ZERO is given; a smaller size leaves it as it is.
    if (*size > current) fs_zeroex_(ident, &current, size, &zero, status);
  }
  int32_t high = 0;
  int32_t low = fs_fsize64_(ident, " ", &high, 1);
  // The low half is taken unsigned so a low word with its top bit set does not sign-extend: high 0
  // and low -1 give 4294967295, not -1.
  streamOf(i).size = (int64_t(high) << 32) | uint32_t(low);
  // The open is counted once it has succeeded, so a failed one leaves no count behind.
  if (*status == 0) ++root.openC;
}

void fs_readc_(int32_t* ident, int32_t* record, void* buffer, int32_t* count, int32_t* done, int32_t* status) {
  // Transfers here run from the current position, so the record must already be 0 by the time they
  // arrive.
  if (*record != 0) ErFacility::failCall("FS_readc", 42, "recnum should be zero here.");
  FsIdent& i = FsIdent::of(*ident);
  FsStreamRecord& s = streamOf(i);
  FS_cread(*ident, i.unit, buffer, *count, 0, done, status);
  s.position += *done;
  // A read of nothing is the end of the file: the count becomes -3, and FS_ENDVOLUME is added only
  // when failMode is 0.
  if (*done == 0) {
    *done = -3;
    if (i.failMode == 0) *status |= FS_ENDVOLUME;
  }
}

void fs_writec_(int32_t* ident, int32_t* record, void const* buffer, int32_t* count, int32_t* done, int32_t* status) {
  if (*record != 0) ErFacility::failCall("FS_writec", 42, "recnum should be zero here.");
  FsIdent& i = FsIdent::of(*ident);
  FsStreamRecord& s = streamOf(i);
  FS_cwrite(*ident, i.unit, buffer, *count, 0, done, status);
  s.position += *done;
  // The size follows the furthest byte written; a write inside the file leaves it unchanged.
  if (s.position > s.size) s.size = s.position;
}

void fs_closec_(int32_t* ident, int32_t* status) {
  FsRoot& root = FsRoot::get();
  FsIdent& i = FsIdent::of(*ident);
  FsStreamRecord& s = streamOf(i);
  // The lock goes before the descriptor is closed.
  FS_alock(*ident, -1, status);
  // Without a standard-library stream the descriptor is closed directly. With one, fclose closes
  // the descriptor as well, so FS_cclose does not run on it too.
  if (s.stream == nullptr) {
    FS_cclose(*ident, i.unit, status);
  } else {
    std::fflush(s.stream);
    if (std::fclose(s.stream) != 0) {
      i.setError(formatted("FS_fpclose: Error %d from fclose()", errno));
      *status |= FS_OSHIT;
    }
    s.stream = nullptr;
  }
  i.unit = -1;
  // The count drops even when the close reported an error.
  --root.openC;
  // Unlinking comes after the close.
  if (i.deleteOnClose) fs_unlink_(ident, status);
}

FILE* FS_filep(int32_t ident) {
  FsIdent* i = FsIdent::find(ident);
  // Unknown idents, other types and types without a stream record all get null.
  if (i == nullptr || i->type != FS_C || i->stream() == nullptr) return nullptr;
  if (i->remote) ErFacility::failCall("FS_filep", 44, "Need code for remote file.");
  FsStreamRecord& s = *i->stream();
  if (s.stream != nullptr) return s.stream;
  // fdopen's mode only has to match the descriptor's access and does not truncate, so "w+" on a
  // created file keeps what is already written.
  char const* mode = (i->option & FS_CREATE) != 0 ? "w+" : (i->option & FS_READONLY) != 0 ? "r" : "r+";
  // The stream is kept in the record, so later calls return the same one and fs_closec_ closes
  // through it.
  s.stream = ::fdopen(i->unit, mode);
  return s.stream;
}

void FS_flush(int32_t ident) {
  FsIdent* i = FsIdent::find(ident);
  if (i != nullptr && i->stream() != nullptr && i->stream()->stream != nullptr) std::fflush(i->stream()->stream);
}

void fs_flush_(int32_t* ident) { FS_flush(*ident); }

void FS_fpclose(int32_t ident, int32_t* status) {
  FsIdent* i = FsIdent::find(ident);
  // Nothing to do when the file has no standard-library stream yet.
  if (i == nullptr || i->stream() == nullptr || i->stream()->stream == nullptr) return;
  FsStreamRecord& s = *i->stream();
  if (std::fclose(s.stream) != 0) {
    i->setError(formatted("FS_fpclose: Error %d from fclose()", errno));
    *status |= FS_OSHIT;
  }
  s.stream = nullptr;
  // The stream's close closed the descriptor too.
  i->unit = -1;
}

void fs_fpclose_(int32_t* ident, int32_t* status) { FS_fpclose(*ident, status); }

void fs_openf_(int32_t* option, char const* name, int32_t* recordLength, int32_t* prepared, int32_t* status,
               int32_t* ident, int32_t nameLength) {
  FsRoot& root = FsRoot::get();
  // As for stream files, the limit comes before any check or file change.
  if (root.openFortran >= root.maxFortran) {
    root.errorText = " Too many fortran files open.";
    *status |= FS_OSHIT;
    return;
  }
  int32_t opt = *option;
  // Any bit outside this set is refused, FS_ZERO among them.
  int32_t allowed = FS_FORTRAN | FS_CREATE | FS_DELETE | FS_STATUS | FS_READONLY | FS_UNFORMATTED | FS_APPEND |
                    FS_PRINT | FS_DIRECT;
  if ((opt & ~allowed) != 0) *status |= FS_BADPARAM;
  // A printer form needs formatted records, and direct access cannot append.
  if ((opt & FS_PRINT) != 0 && (opt & FS_UNFORMATTED) != 0) *status |= FS_BADPARAM;
  if ((opt & FS_DIRECT) != 0 && (opt & FS_APPEND) != 0) *status |= FS_BADPARAM;
  FsIdent& p = FsIdent::of(*prepared);
  // Append needs an existing file that may be written.
  if ((opt & FS_APPEND) != 0 && (p.create || p.readOnly)) *status |= FS_BADPARAM;
  std::string file = FixedText::trimmed(name, nameLength);
  std::string state;
  if (p.create) {
    state = "new";
    // The old file goes only when the open is otherwise sound.
    if (*status == 0 && pathExists(file)) {
      ::unlink(file.c_str());
      // If the file survives the unlink, it is protected.
      if (pathExists(file)) *status |= FS_PROTECTED;
    }
  } else {
    state = "old";
    if (!pathExists(file)) *status |= FS_NOTFOUND;
  }
  // Append wins over direct, though that pair was already refused above.
  std::string access = (opt & FS_APPEND) != 0 ? "append" : (opt & FS_DIRECT) != 0 ? "direct" : "sequential";
  std::string form = (opt & FS_UNFORMATTED) != 0 ? "unformatted" : "formatted";
  if (*status != 0) return;
  *ident = fs_newid_(*prepared, tableFortran, nullptr);
  FsIdent& i = FsIdent::of(*ident);
  // The unit is the ident's position in the Fortran table plus one, so it can only be found after
  // fs_newid_ has entered the ident.
  int32_t unit = fs_flun_(ident);
  i.name = file;
  // Read-only units go through fs_oro2_, whose iostat codes differ from the ones mapped below.
  if (p.readOnly) {
    fs_oro2_(ident, &unit, file.data(), access.data(), state.data(), form.data(), recordLength, status,
             static_cast<int32_t>(file.size()), static_cast<int32_t>(access.size()), static_cast<int32_t>(state.size()),
             static_cast<int32_t>(form.size()));
    if (*status != 0) return;
  } else {
    int32_t iostat = FortranUnits::open(unit, file, state, access, form, *recordLength, false);
    // 13 and 908 mean protected, and 135 means a unit already connected. Any other nonzero iostat
    // is a general error, with its text kept on the ident.
    if (iostat == 13 || iostat == 908) {
      *status |= FS_PROTECTED;
    } else if (iostat == 135) {
      *status |= FS_INUSE;
    } else if (iostat != 0) {
      *status |= FS_ERROR;
      i.setError(formatted("FS_openf: Error opening file; iostat=%8d %s.", iostat, file.c_str()));
    }
    if (*status != 0) return;
  }
  // The unit, option and count are set only after a successful connection.
  i.unit = unit;
  i.option = opt;
  ++root.openFortran;
}

int32_t fs_flun_(int32_t* ident) {
  std::vector<int32_t> const& table = FsRoot::get().fortranTable;
  // Unit numbers start at 1: the first table entry is unit 1.
  for (size_t k = 0; k < table.size(); ++k)
    if (table[k] == *ident) return static_cast<int32_t>(k + 1);
  // An ident missing from the table is a program bug.
  ErFacility::fatal("FS_flun", 37, "Program bug");
}

void fs_closef_(int32_t* ident, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  int32_t iostat = FortranUnits::close(i.unit, i.deleteOnClose ? "delete" : "keep");
  // A failed disconnect keeps the open count, since the file may still be connected.
  if (iostat != 0) {
    *status |= FS_ERROR;
    i.setError(formatted("FS_closef: Cannot close file; iostat=%8d.", iostat));
    return;
  }
  --FsRoot::get().openFortran;
}

void fs_oro2_(int32_t* ident, int32_t* unit, char const* name, char const* access, char const* state, char const* form,
              int32_t* recordLength, int32_t* status, int32_t nameLength, int32_t accessLength, int32_t stateLength,
              int32_t formLength) {
  std::string accessWord = FixedText::trimmed(access, accessLength);
  // Only direct access passes the record length; other access gets 0.
  int32_t iostat = FortranUnits::open(*unit, FixedText::trimmed(name, nameLength),
                                      FixedText::trimmed(state, stateLength), accessWord,
                                      FixedText::trimmed(form, formLength),
                                      accessWord == "direct" ? *recordLength : 0, true);
  // Zero and negative iostat values leave the status as it is.
  if (iostat <= 0) return;
  // For a read-only connection, 127 means protected and 131 a unit already connected.
  if (iostat == 127) {
    *status |= FS_PROTECTED;
  } else if (iostat == 131) {
    *status |= FS_INUSE;
  } else {
    *status |= FS_ERROR;
    FsIdent::of(*ident).setError(formatted("Error opening file; iostat=%8d.", iostat));
  }
}
}
