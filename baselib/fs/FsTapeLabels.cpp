// ANSI label groups of tapes: building, writing, reading and checking the
// VOL1, HDR1, HDR2, EOF1 and EOF2 labels.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/UtDate.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsTape.h"

using namespace Fs;

namespace {

constexpr size_t labelLength = 80;

// The volume serial of a name: its first six characters in upper case, blank-padded.
std::string serialOf(std::string const& name) {
  // 'ab' gives 'AB' and four blanks; longer names are cut to six.
  std::string serial = name.substr(0, 6);
  for (char& c : serial) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  serial.resize(6, ' ');
  return serial;
}

// column counts from 1, as in the label layout: put(vol1, 80, "3") overwrites the last character.
void put(std::string& image, size_t column, std::string const& text) { image.replace(column - 1, text.size(), text); }

// Pads or cuts a stored label to 80 characters, so an empty one becomes 80 blanks.
std::string image(std::string const& stored) {
  std::string s = stored;
  s.resize(labelLength, ' ');
  return s;
}

// Rewinds without unloading and waits; false (with the status ORed in) when that failed.
bool rewound(int32_t* ident, int32_t* status) {
  // A local status lets the rewind be judged alone while the caller's bits are kept.
  int32_t no = 0, yes = 1, local = 0;
  fs_trewind_(ident, &no, &local, &yes);
  *status |= local;
  return local == 0;
}

}  // namespace

namespace FsTape {

void buildLabels(std::string const& name, std::string const& user, std::string const& date, std::string images[5]) {
  std::string const serial = serialOf(name.substr(0, 20));
  std::string vol1(labelLength, ' ');
  put(vol1, 1, "VOL1");
  put(vol1, 5, serial);
  put(vol1, 38, user.substr(0, 20));
  put(vol1, 80, "3");
  std::string hdr1(labelLength, ' ');
  put(hdr1, 1, "HDR1KELVO");
  put(hdr1, 22, serial);
  put(hdr1, 28, "00010001000100");
  // For a date in the form dd-mm-yy this is the year; shorter dates give 00.
  put(hdr1, 43, date.size() >= 8 ? date.substr(6, 2) : std::string("00"));
  char day[8];
  // The day of the year in three digits, e.g. 45 as 045.
  std::snprintf(day, sizeof day, "%03d", FS_julian(date.c_str()) % 1000);
  put(hdr1, 45, day);
  put(hdr1, 48, " 00001 000000");
  put(hdr1, 61, "ZOVSOLVANE");
  // EOF1 and EOF2 repeat HDR1 and HDR2 with only the first four characters changed.
  std::string eof1 = hdr1;
  put(eof1, 1, "EOF1");
  std::string hdr2(labelLength, ' ');
  put(hdr2, 1, "HDR2U0000000000");
  std::string eof2 = hdr2;
  put(eof2, 1, "EOF2");
  images[0] = vol1;
  images[1] = hdr1;
  images[2] = hdr2;
  images[3] = eof1;
  images[4] = eof2;
}

}  // namespace FsTape

extern "C" {

// Parses day, month and year and lets mktime fill tm_yday, counted from 0; fields sscanf could not
// read stay 0.
int32_t FS_julian(char const* date) {
  int day = 0, month = 0, year = 0;
  std::sscanf(date, "%2d-%2d-%2d", &day, &month, &year);
  std::tm t{};
  t.tm_mday = day;
  t.tm_mon = month - 1;
  t.tm_year = year;
  t.tm_isdst = 0;
  std::mktime(&t);
  return t.tm_yday + 1;
}

int32_t fs_julian_(char const* date, int32_t dateLength) {
  // A negative length reads as empty.
  std::string const text(date, static_cast<size_t>(dateLength > 0 ? dateLength : 0));
  return FS_julian(text.c_str());
}

// Builds a new label group from the ident's name, the user name and a date from ut_date_, stored
// in the tape record; the status is not touched.
void fs_bansi_(int32_t* ident, int32_t*) {
  FsIdent& i = FsIdent::of(*ident);
  FsTapeRecord& t = FsTape::record(i, "FS_bansi");
  char user[21];
  ut_getuser_(user, 20);
  char date[9], timeOfDay[1];
  ut_date_(date, timeOfDay, "WORLD", " ", 8, 1, 5, 1);
  std::string images[5];
  FsTape::buildLabels(i.name, FixedText::trimmed(user, 20), std::string(date, 8), images);
  t.vol1 = images[0];
  t.hdr1 = images[1];
  t.hdr2 = images[2];
  t.eof1 = images[3];
  t.eof2 = images[4];
}

void fs_wansi_(int32_t* ident, int32_t* which, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsTapeRecord& t = FsTape::record(i, "FS_wansi");
  FsRoot const& root = FsRoot::get();
  // Nothing is written unless the tape is labelled and labels are on.
  if (t.labelled == 0 || !root.doLabels) return;
  bool const header = (*which & 1) != 0;
  std::string const* group[3] = {};
  if (header) {
    // A header group is written only right after open, from the start of the rewound tape.
    if (i.lastOp != FS_openCode) return;
    if (!rewound(ident, status)) return;
    int32_t local = 0;
    fs_bansi_(ident, &local);
    *status |= local;
    if (local != 0) return;
    group[0] = &t.vol1;
    group[1] = &t.hdr1;
    group[2] = &t.hdr2;
  } else {
    // After a write the data file is first closed with a tape mark; the trailer is skipped unless
    // doEofs is set.
    if ((i.lastOp != FS_writeCode && i.lastOp != 5) || !root.doEofs) return;
    if (i.lastOp == FS_writeCode) {
      int32_t local = 0;
      fs_weof_(ident, &local);
      *status |= local;
      if (local != 0) return;
    }
    group[0] = &t.eof1;
    group[1] = &t.eof2;
  }
  // The trailer fills only two slots, so the loop stops at the first null.
  for (std::string const* label : group) {
    if (label == nullptr) break;
    char block[labelLength];
    std::memcpy(block, image(*label).data(), labelLength);
    int32_t record = 0, count = labelLength, done = 0, options = FS_SYNC, local = 0;
    fs_writet_(ident, &record, block, &count, &done, &options, &local);
    *status |= local;
    // Any status or a short write ends the group, a short write adding FS_ERROR.
    if (local != 0) return;
    if (done != static_cast<int32_t>(labelLength)) {
      *status |= FS_ERROR;
      return;
    }
  }
  // One tape mark ends the header group, two end the trailer.
  fs_weof_(ident, status);
  if (!header) fs_weof_(ident, status);
}

void fs_ransi_(int32_t* ident, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsTapeRecord& t = FsTape::record(i, "FS_ransi");
  if (!FsRoot::get().doLabels) return;
  if (!rewound(ident, status)) return;
  // Reads at most four records; a tape mark ends the group early and returns without the final
  // skip.
  for (int k = 0; k < 4; ++k) {
    char block[labelLength];
    int32_t record = 0, count = labelLength, done = 0, options = FS_SYNC, local = 0;
    fs_readt_(ident, &record, block, &count, &done, &options, &local);
    // The tape read hands a tape mark back as FS_ENDFILE, or, for callers
    // without FS_STATUS, as a negative count alone.
    if ((local & FS_ENDFILE) != 0 || (done < 0 && local == 0)) return;
    // A failed or short read means no label group: FS_NOTFOUND.
    if (local != 0 || done != static_cast<int32_t>(labelLength)) {
      *status |= FS_NOTFOUND;
      return;
    }
    std::string const label(block, labelLength);
    if (label.compare(0, 4, "VOL1") == 0)
      t.vol1 = label;
    else if (label.compare(0, 4, "HDR1") == 0)
      t.hdr1 = label;
    else if (label.compare(0, 4, "HDR2") == 0)
      t.hdr2 = label;
    else
    {
      // Records other than VOL1, HDR1 and HDR2 are only printed.
      std::fputs(" FS_ransi: Unknown label - ", stdout);
      std::fwrite(label.data(), 1, label.size(), stdout);
      std::fputs(" - End.\n", stdout);
      std::fflush(stdout);
    }
  }
  // After four records the tape is rewound and moved past the first tape mark.
  fs_skiplbl_(ident, status);
}

void fs_chkansi_(int32_t* ident, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsTapeRecord& t = FsTape::record(i, "FS_chkansi");
  if (!FsRoot::get().doLabels) return;
  // Columns 5 to 10 of VOL1 must equal the upper-case serial of the ident's name, else FS_BADNAME.
  if (image(t.vol1).substr(4, 6) != serialOf(i.name)) *status |= FS_BADNAME;
}

void fs_skiplbl_(int32_t* ident, int32_t* status) {
  if (!FsRoot::get().doLabels) return;
  if (!rewound(ident, status)) return;
  int32_t forward = 1;
  // FS_ENDFILE from the skip is cleared afterwards, as is any the caller passed in.
  fs_tskipfile_(ident, &forward, status);
  *status &= ~FS_ENDFILE;
}
}
