// Listings of the open files.
#include "baselib/fs/FsListing.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsRoot.h"

using namespace Fs;

namespace {

// "T" when failures are reported through the error facility (failMode -1), "F" for status only.
char const* flag(FsIdent const& i) { return i.failMode == -1 ? "T" : "F"; }

// The lines the Fortran, stream and tape listings share after the name line.
void commonLines(FsIdent const& i, char const* reportLabel) {
  // Ids, options and status words print in hex; the unit prints in decimal.
  std::printf(" Id        :%9X   Unit    :%9d\n", static_cast<uint32_t>(i.id), i.unit);
  std::printf(" Open opts :%9X   Last op :%9d\n", static_cast<uint32_t>(i.option), i.lastOp);
  std::printf("   Status  :%9X%s%s\n", static_cast<uint32_t>(i.lastStatus), reportLabel, flag(i));
}

// Table slots holding 0, and ids no longer found, are skipped. Tape entries cut or pad the name to
// 20 columns so the drive column lines up.
void listSimple(std::vector<int32_t> const& table, char const* header, bool tape) {
  std::printf("\n%s\n", header);
  for (int32_t id : table) {
    FsIdent* i = FsIdent::find(id);
    if (id == 0 || i == nullptr) continue;
    std::printf("\n");
    if (tape) {
      std::string name = i->name.substr(0, 20);
      name.resize(20, ' ');
      std::printf(" Name : %s Drive   : %.40s\n", name.c_str(), "");
    } else {
      std::printf(" Name : %s\n", i->name.c_str());
    }
    commonLines(*i, tape ? "   Report errors : " : "   Report errors :");
  }
  std::fflush(stdout);
}

// Walks the table from its end, so the last filed ident is listed first.
void listNames(std::vector<int32_t> const& table, char const* header) {
  std::printf("%s\n", header);
  for (size_t k = table.size(); k-- > 0;)
    if (FsIdent* i = FsIdent::find(table[k])) std::printf(" %s\n", i->name.c_str());
}

}  // namespace

extern "C" {

// Each of the four listings flushes standard output itself.
void fs_list_() {
  fs_listd_();
  fs_listf_();
  fs_listc_();
  fs_listt_();
}

void fs_listd_() {
  FsRoot& root = FsRoot::get();
  std::printf("\n Open disk files.\n");
  for (int32_t id : root.diskTable) {
    FsIdent* i = FsIdent::find(id);
    if (id == 0 || i == nullptr) continue;
    FsDiskRecord* disk = i->disk();
    // An ident without a disk record prints 0 for every record field and gets no volume lines. The
    // record size is header word 3 and the record count is word 8.
    int32_t recordSize = disk != nullptr ? disk->recordSize() : 0;
    int32_t records = disk != nullptr ? disk->header[8] : 0;
    std::printf("\n Name : %s\n", i->name.c_str());
    std::printf(" Id        :%9X   Unit    :%9d\n", static_cast<uint32_t>(i->id), i->unit);
    std::printf(" Open opts :%9X   Last op :%9d   Rsize :%5d\n", static_cast<uint32_t>(i->option), i->lastOp,
                recordSize);
    std::printf(" N records :%9d   Status  :%9X   Report errors :%s\n", records, static_cast<uint32_t>(i->lastStatus),
                flag(*i));
    std::printf(" Waiting   :%9d   Done    :%9d\n", disk != nullptr ? disk->inProgress : 0,
                disk != nullptr ? disk->finished : 0);
    if (disk == nullptr) continue;
    for (size_t v = 0; v < disk->volumes.size(); ++v) {
      FsDiskRecord::Volume const& volume = disk->volumes[v];
      std::printf("  Volume%3d: %s\n", static_cast<int>(v + 1), volume.name.c_str());
      // First and Last are words 2 and 3 of the volume record image.
      std::printf("             First:%4d     Last:%4d\n", volume.record[2], volume.record[3]);
    }
  }
  std::fflush(stdout);
}

// The Fortran, stream and tape tables share listSimple; only the tape listing changes the name
// line.
void fs_listf_() { listSimple(FsRoot::get().fortranTable, " Open fortran files.", false); }

void fs_listc_() { listSimple(FsRoot::get().cTable, " Open C files.", false); }

void fs_listt_() { listSimple(FsRoot::get().tapeTable, " Open tape files.", true); }

void FS_listall() {
  FsRoot& root = FsRoot::get();
  std::printf("\nList of all open FS_DISK files on %.128s:\n", root.thisHost.c_str());
  // Disk files are listed last filed first, like the other classes below.
  for (size_t k = root.diskTable.size(); k-- > 0;) {
    FsIdent* i = FsIdent::find(root.diskTable[k]);
    if (root.diskTable[k] == 0 || i == nullptr) continue;
    std::printf(" %s\n", i->name.c_str());
    FsDiskRecord* disk = i->disk();
    if (disk == nullptr) continue;
    // Every kept slot but the final one is checked, and a slot whose position is 0 or beyond the
    // volume count names no volume. The current volume is printed after them.
    for (size_t v = 0; v + 1 < disk->kept.size(); ++v) {
      int32_t position = disk->kept[v].position;
      if (position >= 1 && position <= int32_t(disk->volumes.size()))
        std::printf("   Volume:%s\n", disk->volumes[position - 1].name.c_str());
    }
    if (FsDiskRecord::Volume* current = disk->current()) std::printf("   Volume:%s\n", current->name.c_str());
  }
  listNames(root.fortranTable, "\nList of all open FS_FORTRAN files:");
  listNames(root.cTable, "\nList of all open FS_C files:");
  listNames(root.tapeTable, "\nList of all open FS_TAPEs:");
  listNames(root.vlrTable, "\nList of all open FS_VLR files:");
  std::fflush(stdout);
}
}
