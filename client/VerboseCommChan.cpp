/*
 * VerboseCommChan passes each channel operation on to the wrapped channel and writes a text trace
 * of it, either to the stream it was given or to a file it opens and owns. Each traced operation
 * follows the same order: write the head text, let myExternalDelay finish the line with the
 * wrapped channel's address and the time since the last traced event, call the wrapped channel,
 * write the result, then let myInternalDelay finish the line with the time the call took. Both
 * delay helpers reset the shared myLastTime, so the Ex and In times alternate and never overlap.
 * The head is written before the wrapped call, so an operation that throws still leaves its head
 * in the trace. myTransfer and mySwapArray hold the shared pattern for the typed transfers and the
 * array swaps.
 */
#include "client/VerboseCommChan.h"

#include <ext/stdio_filebuf.h>
#include <fcntl.h>

#include <ostream>
#include <type_traits>

#include "client/CommChanAddress.h"
#include "utility/hUtl.h"

namespace {

// The trace file: a stream that owns the descriptor it writes to.
class TraceFile : public std::ostream {
 public:
  // The std::ostream base is built before myBuffer exists, so it starts with no buffer and is
  // pointed at myBuffer only once the member is constructed.
  explicit TraceFile(int fd) : std::ostream(nullptr), myBuffer(fd, std::ios::out) { rdbuf(&myBuffer); }

 private:
  __gnu_cxx::stdio_filebuf<char> myBuffer;
};

// Opens the trace file, emptied, never through a symbolic link, readable
// by its owner only when it is made. A file that cannot be opened gives a
// stream in a failed state, which writes nothing.
std::ostream* openTraceFile(hString const& fileName) {
  // O_TRUNC empties an existing file, O_NOFOLLOW makes the open fail when the last path component
  // is a symbolic link, and O_CLOEXEC keeps child processes from inheriting the descriptor. The
  // mode 0600 applies only when the file is created, and the umask still reduces it.
  int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  // A stream with no buffer has badbit set, so every insertion into it is dropped. The caller
  // still owns this stream and deletes it.
  if (fd < 0) return new std::ostream(nullptr);
  return new TraceFile(fd);
}

// Element 0 as the trace writes it: bytes as numbers, not characters.
template <class T>
auto printable(T value) {
  // One-byte types are widened to int so the stream prints them as a number rather than as a
  // character; a byte holding 7 prints as "7". Wider types pass through unchanged.
  if constexpr (sizeof(T) == 1)
    return int(value);
  else
    return value;
}

}  // namespace

// myLog starts out pointing at myGivenStream, which is declared and therefore initialised before
// it. A non-empty fileName replaces it with an owned file stream.
VerboseCommChan::VerboseCommChan(hHandle<CommChan>& channel, std::ostream& out, hString fileName)
    : myWrapped(channel), myGivenStream(out), myLastTime(0), myLog(&myGivenStream), myOwnsLog(false) {
  if (!fileName.isEmpty()) {
    myLog = openTraceFile(fileName);
    // Ownership is taken even when the open failed, so the destructor also deletes the failed
    // stream.
    myOwnsLog = true;
  }
  *myLog << "\nVerboseCommChan: wrapping " << static_cast<void const*>(myWrapped.get()) << std::endl;
  // The clock starts after the banner, so the first Ex time counts from the end of construction.
  myLastTime = hUtl::theTime();
}

VerboseCommChan::~VerboseCommChan() {
  // A stream that was passed in belongs to the caller and is never deleted here.
  if (myOwnsLog) delete myLog;
}

// This is const so the const operations can trace too; myLastTime is mutable for that reason.
void VerboseCommChan::myExternalDelay() const {
  double now = hUtl::theTime();
  *myLog << static_cast<void const*>(myWrapped.get()) << " (Ex." << now - myLastTime << " sec.)" << std::endl;
  // From here on, the next In time measures only the wrapped call.
  myLastTime = now;
}

void VerboseCommChan::myInternalDelay() const {
  double now = hUtl::theTime();
  *myLog << " (In." << now - myLastTime << " sec.)" << std::endl;
  // From here on, the next Ex time measures what the caller did between channel operations.
  myLastTime = now;
}

// T is const for sends and non-const for receives, and that decides where element 0 goes. For
// sendInt32 with {7,8}, "array[0]:7" appears on its own line before the call. For receiveInt32 it
// follows the status and shows the value that was received.
template <class T>
CommChan::StatusType VerboseCommChan::myTransfer(char const* name, T* data, int count,
                                                 StatusType (CommChan::*op)(T*, int), bool showFirst) {
  *myLog << "CommChan::" << name << "(" << static_cast<void const*>(data) << "," << count << ") ";
  myExternalDelay();
  // Element 0 of a send goes before it on a line of its own, that of a
  // receive after it on the result line.
  bool show = showFirst && count > 0 && data != nullptr;
  if (show && std::is_const_v<T>) *myLog << "\n" << hString(39, ' ').c_str() << "array[0]:" << data[0] << std::endl;
  // Calling through the pointer to member dispatches virtually, so the wrapped channel's own
  // override runs.
  StatusType status = (myWrapped.get()->*op)(data, count);
  *myLog << "  " << CommChan::status(status);
  // After a receive, data[0] holds the value as the wrapped channel delivered it, including any
  // byte swap.
  if (show && !std::is_const_v<T>) *myLog << " array[0]:" << data[0];
  myInternalDelay();
  return status;
}

// When n is 0 or data is null, neither element line is written; only the head and the In time
// appear.
template <class T>
void VerboseCommChan::mySwapArray(char const* typeWord, T* data, int n, void (CommChan::*op)(T*, int)) {
  *myLog << "CommChan::swapBytes" << typeWord << "s(" << static_cast<void const*>(data) << "," << n << ") ";
  myExternalDelay();
  // Element 0 is shown only when the array has one.
  bool show = n > 0 && data != nullptr;
  if (show) *myLog << "  Before swap array[0]:" << printable(data[0]) << std::endl;
  (myWrapped.get()->*op)(data, n);
  if (show) *myLog << "  After  swap array[0]:" << printable(data[0]);
  myInternalDelay();
}

// The address text is written only when it is non-empty. The address object itself is returned
// unchanged.
CommChanAddress VerboseCommChan::getAddress() const {
  *myLog << "CommChan::getAddress() ";
  myExternalDelay();
  CommChanAddress address = myWrapped->getAddress();
  hString text = address.getAddress();
  if (!text.isEmpty()) *myLog << "  " << text.c_str();
  myInternalDelay();
  return address;
}

CommChan::StatusType VerboseCommChan::accept() {
  *myLog << "CommChan::accept() ";
  myExternalDelay();
  // If the wrapped accept throws, the head line is already in the trace, no result or In time is
  // written, and the exception reaches the caller.
  StatusType status = myWrapped->accept();
  *myLog << "  " << CommChan::status(status);
  myInternalDelay();
  return status;
}

CommChan::StatusType VerboseCommChan::sendBool(bool const* data, int count) {
  // These transfers leave showFirst false, so their result line shows only the status.
  return myTransfer("sendBool", data, count, &CommChan::sendBool);
}

CommChan::StatusType VerboseCommChan::receiveBool(bool* data, int count) {
  return myTransfer("receiveBool", data, count, &CommChan::receiveBool);
}

CommChan::StatusType VerboseCommChan::sendChar8(char const* data, int count) {
  return myTransfer("sendChar8", data, count, &CommChan::sendChar8);
}

CommChan::StatusType VerboseCommChan::receiveChar8(char* data, int count) {
  return myTransfer("receiveChar8", data, count, &CommChan::receiveChar8);
}

CommChan::StatusType VerboseCommChan::sendInt8(signed char const* data, int count) {
  return myTransfer("sendInt8", data, count, &CommChan::sendInt8);
}

CommChan::StatusType VerboseCommChan::receiveInt8(signed char* data, int count) {
  return myTransfer("receiveInt8", data, count, &CommChan::receiveInt8);
}

CommChan::StatusType VerboseCommChan::sendInt16(short const* data, int count) {
  return myTransfer("sendInt16", data, count, &CommChan::sendInt16);
}

CommChan::StatusType VerboseCommChan::receiveInt16(short* data, int count) {
  return myTransfer("receiveInt16", data, count, &CommChan::receiveInt16);
}

// The 32- and 64-bit integer transfers also show element 0.
CommChan::StatusType VerboseCommChan::sendInt32(int const* data, int count) {
  return myTransfer("sendInt32", data, count, &CommChan::sendInt32, true);
}

CommChan::StatusType VerboseCommChan::receiveInt32(int* data, int count) {
  return myTransfer("receiveInt32", data, count, &CommChan::receiveInt32, true);
}

CommChan::StatusType VerboseCommChan::sendInt64(long long const* data, int count) {
  return myTransfer("sendInt64", data, count, &CommChan::sendInt64, true);
}

CommChan::StatusType VerboseCommChan::receiveInt64(long long* data, int count) {
  return myTransfer("receiveInt64", data, count, &CommChan::receiveInt64, true);
}

CommChan::StatusType VerboseCommChan::sendUInt8(unsigned char const* data, int count) {
  return myTransfer("sendUInt8", data, count, &CommChan::sendUInt8);
}

CommChan::StatusType VerboseCommChan::receiveUInt8(unsigned char* data, int count) {
  return myTransfer("receiveUInt8", data, count, &CommChan::receiveUInt8);
}

CommChan::StatusType VerboseCommChan::sendUInt16(unsigned short const* data, int count) {
  return myTransfer("sendUInt16", data, count, &CommChan::sendUInt16);
}

CommChan::StatusType VerboseCommChan::receiveUInt16(unsigned short* data, int count) {
  return myTransfer("receiveUInt16", data, count, &CommChan::receiveUInt16);
}

CommChan::StatusType VerboseCommChan::sendUInt32(unsigned int const* data, int count) {
  return myTransfer("sendUInt32", data, count, &CommChan::sendUInt32);
}

CommChan::StatusType VerboseCommChan::receiveUInt32(unsigned int* data, int count) {
  return myTransfer("receiveUInt32", data, count, &CommChan::receiveUInt32);
}

CommChan::StatusType VerboseCommChan::sendFloat32(float const* data, int count) {
  return myTransfer("sendFloat32", data, count, &CommChan::sendFloat32);
}

CommChan::StatusType VerboseCommChan::receiveFloat32(float* data, int count) {
  return myTransfer("receiveFloat32", data, count, &CommChan::receiveFloat32);
}

CommChan::StatusType VerboseCommChan::sendFloat64(double const* data, int count) {
  return myTransfer("sendFloat64", data, count, &CommChan::sendFloat64);
}

CommChan::StatusType VerboseCommChan::receiveFloat64(double* data, int count) {
  return myTransfer("receiveFloat64", data, count, &CommChan::receiveFloat64);
}

void VerboseCommChan::setSize(int size) {
  *myLog << "CommChan::setSize(" << size << ") ";
  myExternalDelay();
  myWrapped->setSize(size);
  myInternalDelay();
}

int VerboseCommChan::getSize() {
  *myLog << "CommChan::getSize() ";
  myExternalDelay();
  int size = myWrapped->getSize();
  *myLog << "  Size=" << size;
  myInternalDelay();
  return size;
}

// A null name is traced as empty text but is still returned as null.
char const* VerboseCommChan::getName() const {
  *myLog << "CommChan::getName() ";
  myExternalDelay();
  char const* name = myWrapped->getName();
  *myLog << "  " << (name ? name : "");
  myInternalDelay();
  return name;
}

void VerboseCommChan::close() {
  *myLog << "CommChan::close() ";
  myExternalDelay();
  myWrapped->close();
  myInternalDelay();
}

void VerboseCommChan::swapBytes(long long& value) {
  *myLog << "CommChan::swapBytesInt64(" << value << ") ";
  myExternalDelay();
  myWrapped->swapBytes(value);
  *myLog << "  after swap:" << value;
  myInternalDelay();
}

void VerboseCommChan::swapBytes(int& value) {
  *myLog << "CommChan::swapBytesInt32(" << value << ") ";
  myExternalDelay();
  myWrapped->swapBytes(value);
  *myLog << "  after swap:" << value;
  myInternalDelay();
}

// T is deduced from data, and that picks which swapBytes overload the member pointer names.
void VerboseCommChan::swapBytes(short* data, int n) { mySwapArray("Int16", data, n, &CommChan::swapBytes); }

void VerboseCommChan::swapBytes(int* data, int n) { mySwapArray("Int32", data, n, &CommChan::swapBytes); }

void VerboseCommChan::swapBytes(unsigned short* data, int n) { mySwapArray("UInt16", data, n, &CommChan::swapBytes); }

void VerboseCommChan::swapBytes(unsigned int* data, int n) { mySwapArray("UInt32", data, n, &CommChan::swapBytes); }

void VerboseCommChan::swapBytes(long long* data, int n) { mySwapArray("Int64", data, n, &CommChan::swapBytes); }

void VerboseCommChan::swapBytes(float* data, int n) { mySwapArray("Float32", data, n, &CommChan::swapBytes); }

void VerboseCommChan::swapBytes(double* data, int n) { mySwapArray("Float64", data, n, &CommChan::swapBytes); }

bool VerboseCommChan::waitOn(float timeout, WaitType type) {
  // A WaitType other than READ or WRITE is traced as "Unknown" and is still passed on unchanged.
  char const* typeName = type == READ ? "CommChan::READ" : type == WRITE ? "CommChan::WRITE" : "Unknown";
  *myLog << "CommChan::waitOn(" << timeout << "," << typeName << ") ";
  myExternalDelay();
  bool ready = myWrapped->waitOn(timeout, type);
  *myLog << "  " << (ready ? "true" : "false");
  myInternalDelay();
  return ready;
}

int VerboseCommChan::getChannel() const {
  *myLog << "CommChan::getChannel() ";
  myExternalDelay();
  int descriptor = myWrapped->getChannel();
  *myLog << "  " << descriptor;
  myInternalDelay();
  return descriptor;
}

void VerboseCommChan::setReceiveTimeout(float seconds) {
  // The time-out is set on this wrapper's own CommChan part and also passed on, without tracing,
  // to the wrapped channel, whose waits use it.
  CommChan::setReceiveTimeout(seconds);
  myWrapped->setReceiveTimeout(seconds);
}

void VerboseCommChan::setSendTimeout(float seconds) {
  CommChan::setSendTimeout(seconds);
  myWrapped->setSendTimeout(seconds);
}

void VerboseCommChan::setMiscTimeout(float seconds) {
  CommChan::setMiscTimeout(seconds);
  myWrapped->setMiscTimeout(seconds);
}

// No trace is written here, unlike the other getters.
bool VerboseCommChan::getSwap() const { return myWrapped->getSwap(); }

void VerboseCommChan::setPeerAddresses(std::vector<hString> const& addresses) {
  myWrapped->setPeerAddresses(addresses);
}
