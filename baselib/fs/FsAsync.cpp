// Queued transfers of tapes: the request chain, the immediate start of each
// request, the SIGIO handler and the background path that is not served.
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "baselib/base/ErFacility.h"
#include "baselib/base/UtProcess.h"
#include "baselib/comm/pc/PcInterface.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDisk.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsTape.h"
#include "baselib/fs/TapeDevice.h"

using namespace Fs;

namespace {

// Blocks SIGIO for the life of the guard and restores the mask after.
class SigioBlocked {
 public:
  SigioBlocked() {
    // In this mask signal n is bit n-1; the mask returned by the first call is kept and restored
    // by the destructor.
    int32_t const bit = 1 << (SIGIO - 1);
    old_ = UT_sigblock(bit);
    if ((old_ | bit) != bit) UT_sigblock(old_ | bit);
  }
  ~SigioBlocked() { UT_sigblock(old_); }
  SigioBlocked(SigioBlocked const&) = delete;
  SigioBlocked& operator=(SigioBlocked const&) = delete;

 private:
  int32_t old_ = 0;
};

// The request chain printed when a request was expected and none is there.
void printChain(FsTypeRecord const& o) {
  if (o.requests.empty()) std::printf("No async structures.\n");
  std::printf("waiting %d done %d\n", o.inProgress, o.finished);
  for (FsRequest const& r : o.requests) {
    std::printf("Async structure:\n");
    std::printf("%d %ld %d %d %d %d %d %d %d %d %d %d \n", r.state,
                static_cast<long>(reinterpret_cast<intptr_t>(r.buffer)), 0, r.count, r.done, 0, r.record, r.kind,
                r.status, 0, 0, 0);
  }
  std::fflush(stdout);
}

// The file whose descriptor is code, with its type record; null when none.
FsIdent* fileOf(int32_t code) {
  // Tapes are matched on their unit; disks are searched only while root.openDisk is positive,
  // layout 1 by its current descriptor and layout 2 by its unit.
  FsRoot& root = FsRoot::get();
  for (int32_t id : root.tapeTable) {
    FsIdent* i = id != 0 ? FsIdent::find(id) : nullptr;
    if (i != nullptr && i->unit == code) return i;
  }
  if (root.openDisk <= 0) return nullptr;
  for (int32_t id : root.diskTable) {
    FsIdent* i = id != 0 ? FsIdent::find(id) : nullptr;
    FsDiskRecord* d = i != nullptr ? i->disk() : nullptr;
    if (d == nullptr) continue;
    if ((d->layout == 1 && d->currentFd == code) || (d->layout == 2 && i->unit == code)) return i;
  }
  return nullptr;
}

}  // namespace

extern "C" {

void fs_qio_(int32_t* kind, int32_t* ident, void* buffer, int32_t* count, int32_t* record, int32_t* done,
             int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  if (!i.object) ErFacility::failCall("FS_qio", 42, "Bad type of object.");
  FsTypeRecord& o = *i.object;
  FsRequest r;
  r.buffer = buffer;
  r.count = *count;
  r.done = 0;
  r.record = *record;
  r.kind = *kind;
  r.status = *status;
  // State 3 marks a queued request; FS_asstart moves it to 2 while it transfers and to 1 when it
  // is finished.
  r.state = 3;
  o.requests.push_back(r);
  *done = *count;
  SigioBlocked blocked;
  // SIGIO stays blocked while the counter changes, so the handler never sees it half-updated; only
  // the first outstanding request is started here.
  if (++o.inProgress == 1) fs_asstart_(ident);
}

void FS_asstart(int32_t ident) {
  FsIdent& i = FsIdent::of(ident);
  if (!i.object) ErFacility::failCall("FS_asstart", 42, "Bad type of object.");
  FsTypeRecord& o = *i.object;
  FsRequest* r = nullptr;
  for (FsRequest& candidate : o.requests)
    if (candidate.state == 3) {
      r = &candidate;
      break;
    }
  if (r == nullptr) {
    printChain(o);
    ErFacility::failCall("FS_asstart", 45, "Bug in FS_asstart, no pending asio.");
  }
  if (i.type == FS_DISK) ErFacility::failCall("FS_asstart", 44, "Need code for async disk write.");
  // A queued status with any bit but FS_AFTEREND finishes the request with no transfer.
  if ((r->status & ~FS_AFTEREND) != 0) {
    r->state = 1;
    --o.inProgress;
    ++o.finished;
    return;
  }
  // The queued status is saved because FS_checkt works on a cleared status; it is ORed back at the
  // end.
  int32_t const queued = r->status;
  r->state = 2;
  errno = 0;
  // Kind 4 reads from the tape; any other kind writes.
  ssize_t const result = r->kind == 4 ? TapeDevice::read(i.unit, r->buffer, static_cast<size_t>(r->count))
                                      : TapeDevice::write(i.unit, r->buffer, static_cast<size_t>(r->count));
  // Without asynchronous I/O the transfer is complete here and is checked at once; otherwise the
  // request stays in state 2 for the SIGIO handler.
  if (!FsRoot::get().asyncIo) {
    int32_t moved = static_cast<int32_t>(result);
    r->done = moved;
    r->state = 1;
    --o.inProgress;
    ++o.finished;
    r->status = 0;
    FS_checkt(ident, r, &moved);
    if ((r->status & (FS_ERROR | FS_OSHIT)) != 0) {
      std::printf("FS_asstart: nret=%d nbytes=%d fd=%d status=%d\n", static_cast<int>(result), r->count, i.unit,
                  r->status);
      std::fflush(stdout);
    }
  }
  r->status |= queued;
}

void fs_asstart_(int32_t* ident) { FS_asstart(*ident); }

void fs_sigc_(int signal, int code, void* context) {
  if (signal != SIGIO) return;
  int32_t s = signal, c = code;
  fs_sigio_(&s, &c, context);
}

void fs_sigio_(int32_t* signal, int32_t* code, void* context) {
  // Code 0 belongs to the process communication layer, which handles it itself.
  if (*code == 0) {
    pc_sigio_(signal, code, context);
    return;
  }
  FsIdent* i = fileOf(*code);
  if (i == nullptr) ErFacility::fatal("FS_sigio", 45, "Bad unit %8d in FS_sigio.", *code);
  FsDiskRecord* disk = i->disk();
  // A disk waiting with waitWord 2 is only told that the signal came, by setting waitWord to 1.
  if (disk != nullptr && disk->waitWord == 2) {
    disk->waitWord = 1;
    return;
  }
  FsTypeRecord& o = *i->object;
  // The first request in state 2 is served; reaching the end of the chain means none was in
  // transfer, so the file and its chain are printed and the process ends.
  for (FsRequest& r : o.requests) {
    if (r.state != 2) continue;
    if (i->type == FS_TAPE) {
      fs_sigiot_(&i->id, &r);
      return;
    }
    ErFacility::fatal("FS_sigio", 44, "Need code for async disk.");
  }
  std::printf(" Name:     %s\n", i->name.c_str());
  if (FsTapeRecord* t = tapeOf(*i)) {
    std::printf(" Drive:    %d\n", t->drive);
    std::printf("  Unit:    %d\n", i->unit);
    std::printf(" Drive:    %s\n", t->device.c_str());
  }
  std::printf(" Waiting:  %d\n", o.inProgress);
  std::printf(" Done   :  %d\n", o.finished);
  for (FsRequest const& r : o.requests) {
    std::printf(" Async operation\n");
    std::printf(" State :   %d\n", r.state);
    std::printf(" Nbytes:   %d\n", r.count);
    std::printf(" Op    :   %d\n", r.kind);
    std::printf(" Status:   %d\n", r.status);
    std::printf(" Next  :   %d\n", &r == &o.requests.back() ? 0 : 1);
  }
  std::fflush(stdout);
  ErFacility::fatal("FS_sigio", 45, "Bug in async operation.");
}

// Inside the signal handler a failure can only end the process.
void fs_sigiot_(int32_t*, FsRequest*) { ErFacility::fatal("FS_asm", 44, "**** Port code required ****"); }

void FS_asm(int32_t, int32_t, int32_t*) {
  // With asynchronous I/O off there is nothing to wait for.
  if (!FsRoot::get().asyncIo) return;
  ErFacility::failCall("FS_asm", 44, "**** Port code required ****");
}

void fs_asm_(int32_t* ident, int32_t* fd, int32_t* status) { FS_asm(*ident, *fd, status); }

void FS_ast(int32_t) { ErFacility::failCall("FS_asm", 44, "**** Port code required ****"); }

void fs_ast_(int32_t* ident) { FS_ast(*ident); }

void FS_sigiod(int32_t, FsRequest*) { ErFacility::failCall("FS_sigiod", 44, "Need code for async disk io."); }

void fs_sigiod_(int32_t* ident, FsRequest* request) { FS_sigiod(*ident, request); }
}
