#ifndef STANDINS_RFSLAVE_RFLAYOUT_H
#define STANDINS_RFSLAVE_RFLAYOUT_H

// The remote-file request protocol as the slave reads it: the message codes
// with their names, and for every request the byte offset and width of each
// field of its body. Bodies are 32-bit words and blank-padded 128-character
// texts in the order the protocol gives them, in the byte order of the
// channel (the channel turns the words of a peer of the other order). The
// slave decodes and encodes bodies from this table alone, never from the
// client's structures, so that a layout error on either side shows.
//
//   int32_t slot = RfLayout::word(body, RfLayout::Read::slot);
//   RfLayout::putWord(reply, RfLayout::Read::status, 1);

#include <cstdint>
#include <cstring>
#include <string>

namespace RfLayout {

// Message codes.
namespace Code {
constexpr int32_t open = 1, opened = 2, read = 3, write = 4, close = 5, exit = 6, data = 7, exists = 8, setinfo = 9,
                  skiprec = 10, rskipped = 11, skipfile = 12, fskipped = 13, param = 14, vlrread = 15, sync = 16,
                  rewind = 17, remotesp = 18, unknown = 19, remotems = 20, rm = 21, sread = 22, swrite = 23,
                  sdata = 24, mv = 25, info = 26, resend = 27, getinfo = 28, lsinfo = 29, nomore = 30, status = 31,
                  junk = 32, lockit = 33, unlockit = 34, mkdir = 35, ssinput = 36, ssoutput = 37, ss = 38,
                  reopen = 39, weof = 40, dataok = 41, waitio = 42, paramss = 43, putonline = 44, remount = 45,
                  checktape = 46, islocked = 47, partialr = 48, lsinfo2 = 49, wrongtape = 50, readerror = 51,
                  disablerl = 52, type = 53;
constexpr int32_t last = 53;
}  // namespace Code

// The name of a code ("FS_RF_OPEN"); "code <n>" outside 1 to 53.
inline std::string name(int32_t code) {
  static char const* const names[] = {
      "FS_RF_OPEN",     "FS_RF_OPENED",    "FS_RF_READ",      "FS_RF_WRITE",     "FS_RF_CLOSE",
      "FS_RF_EXIT",     "FS_RF_DATA",      "FS_RF_EXISTS",    "FS_RF_SETINFO",   "FS_RF_SKIPREC",
      "FS_RF_RSKIPPED", "FS_RF_SKIPFILE",  "FS_RF_FSKIPPED",  "FS_RF_PARAM",     "FS_RF_VLRREAD",
      "FS_RF_SYNC",     "FS_RF_REWIND",    "FS_RF_REMOTESP",  "FS_RF_UNKNOWN",   "FS_RF_REMOTEMS",
      "FS_RF_RM",       "FS_RF_SREAD",     "FS_RF_SWRITE",    "FS_RF_SDATA",     "FS_RF_MV",
      "FS_RF_INFO",     "FS_RF_RESEND",    "FS_RF_GETINFO",   "FS_RF_LSINFO",    "FS_RF_NOMORE",
      "FS_RF_STATUS",   "FS_RF_JUNK",      "FS_RF_LOCKIT",    "FS_RF_UNLOCKIT",  "FS_RF_MKDIR",
      "FS_RF_SSINPUT",  "FS_RF_SSOUTPUT",  "FS_RF_SS",        "FS_RF_REOPEN",    "FS_RF_WEOF",
      "FS_RF_DATAOK",   "FS_RF_WAITIO",    "FS_RF_PARAMSS",   "FS_RF_PUTONLINE", "FS_RF_REMOUNT",
      "FS_RF_CHECKTAPE", "FS_RF_ISLOCKED", "FS_RF_PARTIALR",  "FS_RF_LSINFO2",   "FS_RF_WRONGTAPE",
      "FS_RF_READERROR", "FS_RF_DISABLERL", "FS_RF_TYPE"};
  if (code >= 1 && code <= Code::last) return names[code - 1];
  return "code " + std::to_string(code);
}

// The code of a name, or of a decimal number; 0 when neither.
inline int32_t codeOf(std::string const& text) {
  for (int32_t c = 1; c <= Code::last; ++c)
    if (name(c) == text) return c;
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  return static_cast<int32_t>(std::stol(text));
}

// Width of every path and name field.
constexpr int32_t textWidth = 128;

// Byte offsets of each request body's fields, and the body's size.
namespace Open {  // reply FS_RF_OPEN, then FS_RF_OPENED on success
constexpr int32_t slot = 0, path = 4, option = 132, recordLength = 136, size = 140, drive = 144, status = 148,
                  bytes = 152;
}
namespace Read {  // FS_RF_READ, FS_RF_VLRREAD and FS_RF_WRITE
constexpr int32_t slot = 0, record = 4, count = 8, done = 12, option = 16, status = 20, bytes = 24;
}
namespace Exists {
constexpr int32_t path = 0, result = 128, bytes = 132;
}
namespace Mv {
constexpr int32_t scope = 0, from = 4, to = 132, status = 260, bytes = 264;
}
namespace Resend {
constexpr int32_t slot = 0, bytes = 4;
}
namespace GetInfo {  // reply, then FS_RF_INFO with the item list when listFollows is 1
constexpr int32_t slot = 0, name = 4, about = 132, listFollows = 136, bytes = 140;
}
namespace LsInfo {  // kilobytes
constexpr int32_t path = 0, size = 128, available = 132, free = 136, bytes = 140;
}
namespace LockIt {  // FS_RF_LOCKIT and FS_RF_UNLOCKIT
constexpr int32_t slot = 0, status = 4, bytes = 8;
}
namespace Mkdir {
constexpr int32_t path = 0, status = 128, bytes = 132;
}
namespace IsLocked {
constexpr int32_t path = 0, kind = 128, result = 132, bytes = 136;
}
namespace PartialR {
constexpr int32_t slot = 0, offset = 4, count = 8, first = 12, last = 16, done = 20, status = 24, bytes = 28;
}
namespace Close {
constexpr int32_t slot = 0, option = 4, status = 8, bytes = 12;
}
namespace Rm {
constexpr int32_t name = 0, option = 128, status = 132, bytes = 136;
}
namespace SetInfo {  // request, then FS_RF_INFO from the client, then the reply (status in its first word)
constexpr int32_t slot = 0, name = 4, about = 132, status = 136, bytes = 140, replyStatus = 0;
}
namespace LsInfo2 {  // 64-bit floats, kilobytes
constexpr int32_t path = 0, total = 128, used = 136, available = 144, bytes = 152;
}
namespace WaitIo {
constexpr int32_t slot = 0, done = 4, status = 8, bytes = 12;
}
namespace Sync {  // records not yet taken, as a negative count
constexpr int32_t slot = 0, records = 4, status = 8, bytes = 12;
}
namespace Reopen {  // 148 bytes in, 152 back
constexpr int32_t slot = 0, name = 4, option = 132, recordLength = 136, zero = 140, position = 144, status = 148,
                  bytes = 148, replyBytes = 152;
}
namespace DisableRl {
constexpr int32_t flag = 0, bytes = 4;
}
// FS_RF_PARAMSS: a whole structure; its elements.
namespace Params {
constexpr int32_t bufferSize = 4, jobNumber = 5, jobName = 6, readLocksOff = 7, one = 8, length = 9;
}
// FS_RF_OPENED: a whole structure describing the open file, the image of an
// ident: element 4 the object image (a sub-structure; 0 for other types):
// of a stream file its size in elements 8 (low) and 9 (high), of a disk file
// the 64 words of its header from element 4, of a VLR file the 128 words of
// its header from element 4. The other elements are integers.
namespace Opened {
constexpr int32_t object = 4, streamSizeLow = 8, streamSizeHigh = 9, headerFrom = 4, streamLength = 10,
                  diskHeaderWords = 64, vlrHeaderWords = 128;
constexpr int32_t type = 5, option = 9, created = 14, readOnly = 16, recordLength = 30, sizeLow = 31, sizeHigh = 32,
                  firstRecord = 33, lastRecord = 34, longestRecord = 35, diskLayout = 36, noByteSwap = 37,
                  length = 44;
}

// Reading and writing fields (the caller checked the body's size).
inline int32_t word(std::string const& body, int32_t at) {
  int32_t v = 0;
  std::memcpy(&v, body.data() + at, 4);
  return v;
}
inline void putWord(std::string& body, int32_t at, int32_t value) { std::memcpy(&body[at], &value, 4); }
inline double real8(std::string const& body, int32_t at) {
  double v = 0;
  std::memcpy(&v, body.data() + at, 8);
  return v;
}
inline void putReal8(std::string& body, int32_t at, double value) { std::memcpy(&body[at], &value, 8); }
// A text field without its trailing blanks (and anything after a NUL).
inline std::string text(std::string const& body, int32_t at, int32_t width = textWidth) {
  std::string t(body.data() + at, static_cast<size_t>(width));
  size_t nul = t.find('\0');
  if (nul != std::string::npos) t.resize(nul);
  size_t end = t.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : t.substr(0, end + 1);
}
// Writes a text blank-padded (cut) to the width.
inline void putText(std::string& body, int32_t at, std::string const& value, int32_t width = textWidth) {
  std::string t = value.substr(0, static_cast<size_t>(width));
  t.resize(static_cast<size_t>(width), ' ');
  std::memcpy(&body[at], t.data(), static_cast<size_t>(width));
}

}  // namespace RfLayout

#endif
