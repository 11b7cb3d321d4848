/*
 * Reads and writes an offload header, a text file of 80-byte records: a creation line, the job
 * name, an offsets record encoded by a version-bits object, then the data file names and,
 * optionally, offset limits. The constructors complete the header name, and the offsets
 * constructor also derives one data file name per offset. create lays the records out and writes
 * them in one go. open reads the whole file back, undoes a reversed byte order, parses the records
 * and checks the counts against each other. getVersion only works once create or open has set the
 * version-bits object.
 */
#include "stores/offload/OffloadHeaderFile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "baselib/base/FS.h"
#include "baselib/base/KelvoDiskFiles.h"
#include "stores/offload/OffloadVersion1Bits.h"
#include "stores/offload/OffloadVersion2Bits.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"
#include "utility/hUtl.h"

namespace {

// Each record takes 80 bytes, the last of them a newline, so a record's text can hold at most 79
// characters.
constexpr int recordLength = 80;
constexpr int fileType = Fs::FS_DISK | Fs::FS_NOHEADER;
// Used both to write the creation line and, in open, to tell from its first bytes whether the
// file's byte order is reversed.
char const* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
char const* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The header file's name completed: extension "offload", the current
// directory when blank, this host when blank and the name stays short.
hFilename completed(hFilename name) {
  name.setExtension("offload");
  if (name.getDirectory().isBlank()) name.setDirectory(hUtl::currentDirectory());
  if (name.getHost().isBlank() && name.getFilename().length() + hUtl::gethostname().length() < 72)
    name.setHost(hUtl::gethostname());
  return name;
}

// "%a %b %e %T %Y" of the local time now (English names whatever the
// locale: a reader tells the byte order by them) and the job number's low
// 32 bits as a signed integer.
hString creationLine() {
  std::time_t const now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // Only the low 32 bits are kept, so a job number with bit 31 set prints as negative.
  int32_t const job = static_cast<int32_t>(static_cast<uint32_t>(hUtl::getHeskJobNumber()));
  char text[96];
  // The modulo keeps both name lookups inside their tables.
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d%d", weekdays[t.tm_wday % 7], months[t.tm_mon % 12],
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900, job);
  return hString(text);
}

// True when the first four bytes are a blank and a weekday's letters reversed.
bool startsReversed(char const* bytes, std::size_t size) {
  // For example "Mon " stored as a reversed 32-bit word reads " noM": byte 1 'n' matches day[2],
  // byte 2 'o' day[1], byte 3 'M' day[0].
  if (size < 4 || bytes[0] != ' ') return false;
  for (char const* day : weekdays)
    if (bytes[1] == day[2] && bytes[2] == day[1] && bytes[3] == day[0]) return true;
  return false;
}

// A whole token that is a decimal number (sign, digits with at most one
// point, optional exponent): its value; false otherwise.
bool decimalNumber(std::string const& token, double& value) {
  // For example "1.5e3" and ".5" pass, while "e3" (no digits), "1e" (empty exponent) and "1.5x"
  // (trailing text) fail.
  std::size_t k = 0, n = token.size();
  if (k < n && (token[k] == '+' || token[k] == '-')) ++k;
  std::size_t digits = 0;
  while (k < n && std::isdigit(static_cast<unsigned char>(token[k]))) ++k, ++digits;
  if (k < n && token[k] == '.') {
    ++k;
    while (k < n && std::isdigit(static_cast<unsigned char>(token[k]))) ++k, ++digits;
  }
  if (digits == 0) return false;
  if (k < n && (token[k] == 'e' || token[k] == 'E')) {
    ++k;
    if (k < n && (token[k] == '+' || token[k] == '-')) ++k;
    std::size_t exponent = 0;
    while (k < n && std::isdigit(static_cast<unsigned char>(token[k]))) ++k, ++exponent;
    if (exponent == 0) return false;
  }
  if (k != n) return false;
  value = std::strtod(token.c_str(), nullptr);
  return true;
}

// Closes the file when open leaves early.
struct Closing {
  FS::iFile& file;
  ~Closing() { file.close(); }
};

}  // namespace

// Sets no version bits and no data file names, so create falls back to version 1 and open fills in
// the rest.
OffloadHeaderFile::OffloadHeaderFile(hFilename const& name)
    : myHeaderFilename(completed(name)),
      myFirstOffset(0.0),
      myOffsetIncrement(0.0),
      myNOffsets(0),
      myCreatedDate(hDate::stateNOW),
      mySubClass("offloadheader") {}

OffloadHeaderFile::OffloadHeaderFile(hFilename const& name, double firstOffset, double offsetIncrement, int nOffsets)
    : OffloadHeaderFile(name) {
  if (nOffsets < 0)
    Message::fatal("OffloadHeaderFile::OffloadHeaderFile", 0, "Number of offsets (%d) must not be negative.",
                   nOffsets);
  myFirstOffset = firstOffset;
  myOffsetIncrement = offsetIncrement;
  myNOffsets = nOffsets;
  myJobName = "hesk_job";
  hString const root = myHeaderFilename.getRoot();
  double offset = firstOffset;
  // The offset is advanced by repeated addition. For example, a first offset of 100 with increment
  // 50 and count 3 gives 100, 150 and 200, each text, shaped by right(5, '0'), appended to the
  // header's root.
  for (int k = 0; k < nOffsets; ++k, offset += offsetIncrement) {
    hString text;
    text << offset;
    text.right(5, '0');
    hFilename data(myHeaderFilename);
    data.setRoot(root + text);
    myDataFilenames.push_back(data);
  }
}

OffloadHeaderFile::~OffloadHeaderFile() {}

// Record 1 is the stored first record when it is exactly 80 characters long, which open always
// leaves, so saving an opened file keeps its creation line. Otherwise a fresh creation line is
// made.
std::vector<hString> OffloadHeaderFile::myRecords() const {
  std::vector<hString> records;
  records.push_back(myFirstRecord.length() == recordLength ? myFirstRecord : creationLine());
  records.push_back(myJobName);
  hString offsets;
  myVersionBits->writeOffsets(offsets, myFirstOffset, myOffsetIncrement, myNOffsets);
  records.push_back(offsets);
  for (hFilename const& name : myDataFilenames) records.push_back(name.getFilename());
  // Record 1 is skipped here. Every later record must leave room for the newline, and the message
  // numbers records from 1.
  for (std::size_t k = 1; k < records.size(); ++k)
    if (records[k].length() > recordLength - 1)
      Message::fatal("OffloadHeaderFile::create", 0,
                     "Record %d of offload file '%s' would hold %d characters, more than 79: '%s'.",
                     static_cast<int>(k + 1), myHeaderFilename.c_str(), records[k].length(), records[k].c_str());
  return records;
}

void OffloadHeaderFile::create() {
  // A header built by a constructor is written as version 1. An opened one keeps the version read
  // from its offsets record.
  if (!myVersionBits) myVersionBits.reset(new OffloadVersion1Bits);
  std::vector<hString> const records = myRecords();
  // The buffer is blank-filled, so short records are padded. With 3 data files there are 6
  // records, 480 bytes. An 80-character first record fills its whole slot, and its last character
  // is then overwritten by the newline.
  std::string bytes(records.size() * recordLength, ' ');
  for (std::size_t k = 0; k < records.size(); ++k) {
    std::memcpy(&bytes[k * recordLength], records[k].c_str(), static_cast<std::size_t>(records[k].length()));
    bytes[k * recordLength + recordLength - 1] = '\n';
  }

  FS::ioFile file = FS::create(myHeaderFilename, fileType, Fs::FS_STATUS, recordLength, 0, 0);
  if (!file.isGood()) file.terminate();
  Closing closing{file};
  // Text is written as is, without swapping.
  file.setNoByteSwapping();
  if (!file.isGood()) file.terminate();
  file.write(1, bytes.data(), static_cast<int>(bytes.size()), Fs::FS_SYNC);
  // Owner and creation date are taken from the file just written.
  myOwner = file.getOwner();
  myCreatedDate = file.getCreatedDate();
  if (!file.isGood()) file.terminate();
}

// Saving rewrites the whole file, a new header included.
void OffloadHeaderFile::save() { create(); }

void OffloadHeaderFile::open() {
  char const* const origin = "OffloadHeaderFile::open";
  char const* const name = myHeaderFilename.c_str();
  FS::iFile file = FS::open(myHeaderFilename, fileType, Fs::FS_STATUS, recordLength);
  if (!file.isGood()) file.terminate();
  Closing closing{file};
  file.setNoByteSwapping();
  if (!file.isGood()) file.terminate();

  // The whole file, a last part record included (the file system counts it
  // as a record; the read stops at the end of the file).
  long long const asked = file.getNRecords() * recordLength;
  std::string buffer(static_cast<std::size_t>(asked), '\0');
  // got may be shorter than asked when the last record is partial. The buffer is cut to what was
  // read.
  long long const got = file.read(1, &buffer[0], asked, Fs::FS_SYNC);
  if (got < 0 || !file.isGood()) file.terminate();
  buffer.resize(static_cast<std::size_t>(got));

  // The first word, as read and byte-swapped, must not be recognised by getFileType as any other
  // disk file type. A file shorter than 4 bytes is zero-padded for this test.
  if (!buffer.empty()) {
    char head[4] = {};
    std::memcpy(head, buffer.data(), std::min<std::size_t>(4, buffer.size()));
    int32_t word;
    std::memcpy(&word, head, 4);
    if (KelvoDiskFiles::getFileType(word) != 0 ||
        KelvoDiskFiles::getFileType(static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(word)))) != 0) {
      hString reason;
      reason.printf("File '%s' does not appear to be a header file", name);
      throw UtlExcept(reason, hString(origin), __LINE__, __FILE__);
    }
  }
  if (startsReversed(buffer.data(), buffer.size())) {
    // Each whole 4-byte group is reversed in place. A trailing group of fewer than 4 bytes is left
    // as it is.
    for (std::size_t k = 0; k + 4 <= buffer.size(); k += 4) {
      std::swap(buffer[k], buffer[k + 3]);
      std::swap(buffer[k + 1], buffer[k + 2]);
    }
  }
  // The text ends at its first NUL.
  std::string const text(buffer.c_str());
  // The header counts as the moffld kind if that text appears anywhere in the file.
  if (text.find("moffld") != std::string::npos) mySubClass = "moffldheader";

  std::size_t const end1 = text.find('\n');
  if (end1 == std::string::npos) Message::fatal(origin, 0, "No <CR> found in offload file '%s'.", name);
  std::string record1(recordLength, ' ');
  // Record 1 is truncated or blank-padded to exactly 80 characters.
  record1.replace(0, std::min<std::size_t>(end1, recordLength), text, 0, std::min<std::size_t>(end1, recordLength));
  myFirstRecord = record1.c_str();
  // A first line longer than 80 bytes is split at the record boundary. For example, a newline at
  // 100 makes record 2 start at byte 80.
  std::size_t const start2 = end1 > recordLength ? recordLength : end1 + 1;

  std::size_t const end2 = text.find('\n', start2);
  if (end2 == std::string::npos) Message::fatal(origin, 0, "No second <CR> found in offload file '%s'.", name);
  std::string const record2 = text.substr(start2, std::min<std::size_t>(end2 - start2, recordLength));
  // The job name is record 2's text up to its first blank.
  myJobName = record2.substr(0, record2.find(' ')).c_str();
  std::size_t const start3 = end2 - start2 > recordLength ? start2 + recordLength : end2 + 1;

  // The search starts one byte past the record's start. It needs at least two bytes left, or the
  // file is rejected.
  std::size_t const end3 = start3 + 1 < text.size() ? text.find('\n', start3 + 1) : std::string::npos;
  if (end3 == std::string::npos) Message::fatal(origin, 0, "No third <CR> found in offload file '%s'.", name);
  std::string const record3 = text.substr(start3, end3 - start3);
  // A decimal point anywhere in the offsets record selects version 2; otherwise version 1.
  if (record3.find('.') != std::string::npos)
    myVersionBits.reset(new OffloadVersion2Bits);
  else
    myVersionBits.reset(new OffloadVersion1Bits);
  // getOffsets returns how many numbers it parsed, and all three are needed.
  if (myVersionBits->getOffsets(record3.c_str(), myFirstOffset, myOffsetIncrement, myNOffsets) < 3)
    Message::fatal(origin, 0, "File-:%s Offsets record '%s' does not hold three numbers.", name, record3.c_str());
  if (myNOffsets < 0) Message::fatal(origin, 0, "File-:%s Number of offsets (%d) is negative.", name, myNOffsets);

  // Tokens are split at blanks, tabs and newlines. Nonzero numbers become offset limits. Any other
  // token, "0" included, becomes a data file name, completed with this host, the current directory
  // and the offload extension where blank.
  std::size_t at = end3 + 1;
  while (at < text.size()) {
    std::size_t const begin = text.find_first_not_of(" \t\n", at);
    if (begin == std::string::npos) break;
    // The min turns a not-found result into the end of the text.
    std::size_t const after = std::min(text.find_first_of(" \t\n", begin), text.size());
    std::string const token = text.substr(begin, after - begin);
    at = after;
    double limit = 0.0;
    if (decimalNumber(token, limit) && limit != 0.0) {
      myOffsetLimits.push_back(limit);
      continue;
    }
    hFilename data{hString(token.c_str())};
    if (data.getHost().isBlank()) data.setHost(hUtl::gethostname());
    if (data.getDirectory().isBlank()) data.setDirectory(hUtl::currentDirectory());
    if (data.getExtension().isBlank()) data.setExtension("offload");
    myDataFilenames.push_back(data);
  }

  if (!myOffsetLimits.empty()) {
    // When limits are given there must be one more than there are offsets.
    long long const expected = static_cast<long long>(myNOffsets) + 1;
    if (static_cast<long long>(myOffsetLimits.size()) != expected)
      Message::fatal(origin, 0, "File-:%s Number of offsets +1 (%d) does not match number of offset limits (%d).",
                     name, static_cast<int>(std::min<long long>(expected, INT_MAX)),
                     static_cast<int>(myOffsetLimits.size()));
    // Both values are rounded by truncating after adding 0.5. For example, 100.4 and 99.6 both
    // give 100 and match.
    if (std::trunc(myFirstOffset + 0.5) != std::trunc(myOffsetLimits[0] + 0.5))
      Message::fatal(origin, 0, "File-:%s First offset (%.2f) does not match the first offset limit (%.2f).", name,
                     myFirstOffset, myOffsetLimits[0]);
  }
  myOwner = file.getOwner();
  myCreatedDate = file.getCreatedDate();
  // Checked after all tokens are read, whether or not limits were present.
  if (static_cast<long long>(myDataFilenames.size()) != myNOffsets)
    Message::fatal(origin, 0, "File-:%s Number of offsets (%d) does not match number of files listed (%d).", name,
                   myNOffsets, static_cast<int>(myDataFilenames.size()));
}

void OffloadHeaderFile::setDataFilenames(std::vector<hFilename>& names) {
  // The new list replaces the old one only when its size equals the number of offsets.
  if (static_cast<long long>(names.size()) != myNOffsets)
    Message::fatal("OffloadHeaderFile::setDataFilenames", 0, "Number of files (%d) must match the number of offsets (%d).",
                   static_cast<int>(names.size()), myNOffsets);
  myDataFilenames = names;
}

void OffloadHeaderFile::getDataFilenames(std::vector<hFilename>& names) const {
  // Any earlier contents of names are discarded.
  names.clear();
  names.insert(names.end(), myDataFilenames.begin(), myDataFilenames.end());
}

hFilename OffloadHeaderFile::getHeaderFilename() const { return myHeaderFilename; }
double OffloadHeaderFile::getFirstOffset() const { return myFirstOffset; }
double OffloadHeaderFile::getOffsetIncrement() const { return myOffsetIncrement; }
int OffloadHeaderFile::getNOffsets() const { return myNOffsets; }
hString const& OffloadHeaderFile::getJobName() const { return myJobName; }
hString const& OffloadHeaderFile::getOwner() const { return myOwner; }
hString const& OffloadHeaderFile::getSubClass() const { return mySubClass; }
hDate OffloadHeaderFile::getCreatedDate() const { return myCreatedDate; }
std::vector<double> const& OffloadHeaderFile::getOffsetLimits() const { return myOffsetLimits; }

int OffloadHeaderFile::getVersion() const {
  // myVersionBits is set only by create or open.
  if (!myVersionBits)
    Message::fatal("OffloadHeaderFile::getVersion", 0,
                   "Version is not known at this point. Application should open or create OffloadHeader file first.");
  return myVersionBits->getVersion();
}
