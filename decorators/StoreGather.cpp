/*
 * Gathers one attribute from several stores. add queues stretches per source and merges a stretch
 * that continues the source's last one both in store instances and in positions. When pending
 * instances reach the window, or pending stretches reach their limit, flush reads each source's
 * queue with one store read into a scratch attribute, checks what came back, and copies the values
 * to their positions. A source lacking the attribute gets the fill byte instead. The static
 * helpers serve both the gather and direct callers, and every refusal goes through Message::fatal
 * with the caller's origin.
 */
#include "decorators/StoreGather.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "model/AttributeHelper.h"
#include "utility/Message.h"
#include "utility/hString.h"

namespace {

void refuseVariableLength(Attribute const& values, char const* origin) {
  Message::fatal(origin, 0, "Attribute '%s' is of variable length: it cannot be gathered from several stores.",
                 values.getName().c_str());
}

}  // namespace

StoreGather::StoreGather(Attribute& values, char const* origin, unsigned char fill, unsigned long long windowBytes)
    : myValues(values),
      myOrigin(origin),
      myFill(fill),
      myScratch(values),
      myWindowBytes(windowBytes),
      myWindow(1),
      myPending(0),
      myPendingStretches(0) {
  // The window is counted in instances: 16 MB over 8-byte instances gives 2,097,152. It is clamped
  // to between 1 and the largest unsigned int, and with no positive byte size windowBytes itself
  // is the count.
  long long bytes = values.getNBytes();
  unsigned long long window = bytes > 0 ? windowBytes / static_cast<unsigned long long>(bytes) : windowBytes;
  myWindow = static_cast<unsigned int>(std::max(1ull, std::min<unsigned long long>(window, 0xFFFFFFFFull)));
}

std::size_t StoreGather::addSource(Store const& store, bool hasAttribute) {
  mySources.push_back(Source{&store, hasAttribute, {}});
  return mySources.size() - 1;
}

namespace {

// Pending stretches are read when they reach this many, so that their lists
// stay small and are reused from window to window.
std::size_t const maxPendingStretches = 65536;

}  // namespace

void StoreGather::add(std::size_t source, unsigned int first, unsigned int count, unsigned int destination) {
  // A zero count queues nothing, even with a bad destination.
  if (count == 0) return;
  myCheckPositions(myValues, destination, count, myOrigin);
  Source& s = mySources.at(source);
  // A stretch that is the whole attribute is read straight into it.
  if (myPending == 0 && s.hasAttribute && destination == 1 && count == myValues.getNInstances()) {
    // The end is summed in 64 bits, so first + count past the largest instance is refused rather
    // than wrapping.
    unsigned long long last = static_cast<unsigned long long>(first) + count - 1;
    if (last > 0xFFFFFFFFull) Message::fatal(myOrigin, 0, "Instance %u plus %u is beyond any store.", first, count);
    s.store->read(myValues, first, static_cast<unsigned int>(last));
    // myScratch serves as the description here, because myValues is itself the target of the read.
    checkRead(*s.store, myValues, count, myScratch, myOrigin);
    return;
  }
  while (count > 0) {
    // A piece is bounded by the room left in the window. For example, with a window of 100, 90
    // pending and a count of 25, a piece of 10 is queued and flushed, then the remaining 15.
    unsigned int piece = std::min(count, myWindow - myPending);
    Stretch* last = s.stretches.empty() ? nullptr : &s.stretches.back();
    // Merging example: last stretch {first 10, count 3, destination 1} and a new piece at first
    // 13, destination 4 become one stretch of 3 + piece.
    if (last != nullptr && static_cast<unsigned long long>(last->first) + last->count == first &&
        static_cast<unsigned long long>(last->destination) + last->count == destination) {
      last->count += piece;
    } else {
      s.stretches.push_back(Stretch{first, piece, destination});
      ++myPendingStretches;
    }
    myPending += piece;
    first += piece;
    destination += piece;
    count -= piece;
    // The flush follows the queued piece, so the pending count never exceeds the window.
    if (myPending == myWindow || myPendingStretches == maxPendingStretches) flush();
  }
}

void StoreGather::flush() {
  for (Source& source : mySources) {
    if (source.stretches.empty()) continue;
    myFlushSource(source);
    // clear keeps each vector's capacity, so the lists are reused from window to window.
    source.stretches.clear();
  }
  myPending = 0;
  myPendingStretches = 0;
}

void StoreGather::myFlushSource(Source const& source) {
  std::vector<Stretch> const& stretches = source.stretches;
  if (!source.hasAttribute) {
    for (Stretch const& s : stretches) fill(myValues, s.destination, s.count, myFill, myOrigin);
    return;
  }
  if (myValues.isVariableLength()) refuseVariableLength(myValues, myOrigin);
  // A single stretch is read as one range straight to its positions.
  if (stretches.size() == 1) {
    readRange(*source.store, stretches[0].first, stretches[0].count, myValues, stretches[0].destination, myScratch,
              myOrigin);
    return;
  }
  // Example: stretches {5, count 2} and {20, count 1} give low 5, high 20, span 16 and needed 3.
  unsigned int low = stretches[0].first;
  unsigned long long high = 0;
  unsigned long long needed = 0;
  for (Stretch const& s : stretches) {
    low = std::min(low, s.first);
    high = std::max(high, static_cast<unsigned long long>(s.first) + s.count - 1);
    needed += s.count;
  }
  unsigned long long span = high - low + 1;
  unsigned long long spanBytes = span * static_cast<unsigned long long>(std::max(myValues.getNBytes(), 1));
  // In that example 3 * 2 < 16, so the share is not dense, but 16 instances of 4 bytes fit the
  // default window, so the whole span is still read as one range.
  if (needed * 2 >= span || spanBytes <= myWindowBytes) {
    // Dense, or small enough to take whole: one range over the span, each
    // stretch taken from its place (copying a span costs less than listing).
    source.store->read(myScratch, low, static_cast<unsigned int>(high));
    checkRead(*source.store, myScratch, static_cast<unsigned int>(span), myValues, myOrigin);
    myScatter(stretches, low);
  } else {
    // Sparse: one list of the stretches' instances, placed in that order.
    myInstances.clear();
    for (Stretch const& s : stretches) {
      // The instances are listed in stretch order, the order in which myScatter's next walks the
      // scratch.
      for (unsigned int k = 0; k < s.count; ++k) myInstances.push_back(s.first + k);
    }
    source.store->read(myScratch, myInstances);
    checkRead(*source.store, myScratch, static_cast<unsigned int>(needed), myValues, myOrigin);
    myScatter(stretches, 0);
  }
}

void StoreGather::myScatter(std::vector<Stretch> const& stretches, unsigned int low) {
  // From the scratch's place of each stretch: by its first instance when
  // the span from low was read, else one after another.
  unsigned int next = 1;
  auto from = [&](Stretch const& s) {
    // After a span read, a stretch starting at 20 with low 5 sits at scratch position 16. In list
    // mode, each stretch follows the one before.
    unsigned int at = low != 0 ? s.first - low + 1 : next;
    next += s.count;
    return at;
  };
  // Texts are hString objects, so they are copied through AttributeHelper rather than as raw
  // bytes.
  if (myValues.getDataType() == hSTRING) {
    for (Stretch const& s : stretches) AttributeHelper::copy(myScratch, from(s), myValues, s.destination, s.count);
    return;
  }
  std::size_t bytes = static_cast<std::size_t>(myValues.getNBytes());
  // With no bytes per instance there is nothing to copy.
  if (bytes == 0) return;
  char* out = static_cast<char*>(myValues.getPointer(1));
  char const* in = static_cast<char const*>(myScratch.getPointer(1));
  for (Stretch const& s : stretches) {
    // Position to byte offset: destination 3 with 8-byte instances starts 16 bytes in.
    char* to = out + (s.destination - 1) * bytes;
    char const* at = in + (from(s) - 1) * bytes;
    // The common one-value copies with a size known here.
    if (s.count == 1 && bytes == 4)
      std::memcpy(to, at, 4);
    else if (s.count == 1 && bytes == 8)
      std::memcpy(to, at, 8);
    else
      std::memcpy(to, at, bytes * s.count);
  }
}

void StoreGather::readRange(Store const& store, unsigned int first, unsigned int count, Attribute& values,
                            unsigned int destination, Attribute& scratch, char const* origin) {
  if (count == 0) return;
  myCheckPositions(values, destination, count, origin);
  if (values.isVariableLength()) refuseVariableLength(values, origin);
  unsigned long long last = static_cast<unsigned long long>(first) + count - 1;
  if (last > 0xFFFFFFFFull) Message::fatal(origin, 0, "Instance %u plus %u is beyond any store.", first, count);
  store.read(scratch, first, static_cast<unsigned int>(last));
  checkRead(store, scratch, count, values, origin);
  myPlace(scratch, 1, values, destination, count);
}

void StoreGather::fill(Attribute& values, unsigned int destination, unsigned int count, unsigned char byte,
                       char const* origin) {
  if (count == 0) return;
  myCheckPositions(values, destination, count, origin);
  if (values.isVariableLength()) refuseVariableLength(values, origin);
  // Text entries are objects, so each of count times length entries is given a blank hString
  // instead of being memset.
  if (values.getDataType() == hSTRING) {
    hString* texts = values.getStringPointer(destination);
    long long n = static_cast<long long>(count) * values.getLength();
    for (long long k = 0; k < n; ++k) texts[k] = hString();
    return;
  }
  std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(values.getNBytes());
  if (bytes > 0) std::memset(values.getPointer(destination), byte, bytes);
}

void StoreGather::checkRead(Store const& store, Attribute const& got, unsigned int n, Attribute const& like,
                            char const* origin) {
  // (Variable lengths are refused before any copy; read straight into the
  // caller's attribute, they only need to be alike.)
  if (got.getNInstances() == n && got.getDataType() == like.getDataType() && got.getNBytes() == like.getNBytes()) {
    return;
  }
  Message::fatal(origin, 0,
                 "The store '%s' gave %lld instances of %lld bytes of '%s' where %lld instances of %lld bytes were "
                 "asked for.",
                 store.getName().c_str(), got.getNInstances(), got.getNBytes(), like.getName().c_str(), n,
                 like.getNBytes());
}

void StoreGather::myPlace(Attribute const& source, unsigned int from, Attribute& values, unsigned int to,
                          unsigned int count) {
  if (values.getDataType() == hSTRING) {
    AttributeHelper::copy(source, from, values, to, count);
    return;
  }
  std::size_t bytes = static_cast<std::size_t>(values.getNBytes());
  if (bytes == 0) return;
  // The copy relies on the positions and the read having been checked beforehand; nothing is
  // checked here.
  std::memcpy(values.getPointer(to), source.getPointer(from), bytes * count);
}

void StoreGather::myCheckPositions(Attribute const& values, unsigned int destination, unsigned int count,
                                   char const* origin) {
  // With 4 instances, destination 3 and count 3 end at 5 and are refused. The end is computed in
  // 64 bits so it cannot wrap, and destination 0 is refused too.
  if (destination == 0 || static_cast<unsigned long long>(destination) + count - 1 > values.getNInstances()) {
    Message::fatal(origin, 0, "Positions %u to %s are outside the %u instances being read.", destination,
                   std::to_string(static_cast<unsigned long long>(destination) + count - 1).c_str(),
                   values.getNInstances());
  }
}
