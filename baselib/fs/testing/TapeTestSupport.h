#ifndef BASELIB_FS_TESTING_TAPETESTSUPPORT_H
#define BASELIB_FS_TESTING_TAPETESTSUPPORT_H

// Test support of tapes: a stand-in drive under a test directory with its
// medium and call log, and tape idents as the tape open leaves them.

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsTape.h"
#include "baselib/fs/TapeDevice.h"
#include "baselib/fs/testing/FsTestSupport.h"
#include "standins/tape/TapeMedium.h"
#include "standins/tape/TapeStandin.h"

namespace TapeTest {

using namespace Fs;

// An 80-byte label block: the text blank-padded.
inline std::string label(std::string text) {
  text.resize(80, ' ');
  return text;
}

// A stand-in drive "nst0" in a fresh directory, its medium made from a
// description ("*" a tape mark, anything else a block); its calls are
// logged to "calls" beside it.
class Drive {
 public:
  explicit Drive(std::vector<std::string> const& items = {}) {
    TapeStandin::select(directory.path());
    device = directory.file("nst0");
    log = directory.file("calls");
    ::setenv("KELVO_TAPE_LOG", log.c_str(), 1);
    TapeMedium::described(items).save(device);
  }

  TapeMedium medium() const {
    TapeMedium m;
    m.load(device);
    return m;
  }
  // Changes the medium (its condition, position or scripted errors).
  void change(std::function<void(TapeMedium&)> const& f) const {
    TapeMedium m = medium();
    f(m);
    m.save(device);
  }
  // Scripts an error for the next times calls of the kind ("read", "mtop6", ...).
  void script(std::string const& call, int32_t error, int32_t times = 1, int32_t result = -1) const {
    change([&](TapeMedium& m) { m.scripts.push_back({call, error, times, result}); });
  }
  // The medium's entries ("*" for a tape mark).
  std::vector<std::string> contents() const { return medium().described(); }
  // The logged calls, one line each; clearCalls() forgets them.
  std::vector<std::string> calls() const {
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The logged calls that begin with the word.
  std::vector<std::string> calls(std::string const& word) const {
    std::vector<std::string> lines;
    for (std::string const& line : calls())
      if (line.compare(0, word.size() + 1, word + " ") == 0) lines.push_back(line);
    return lines;
  }
  void clearCalls() const { std::ofstream(log, std::ios::trunc); }

  TestDirectory directory;
  std::string device, log;
};

// A tape ident on the device as the tape open leaves it before the drive is
// opened: filed in the tape table, labelled, last routine FS_open.
inline int32_t makeTape(std::string const& device, std::string const& name = "abc1234", int32_t option = 0,
                        int32_t failMode = -1) {
  fs_preset_();
  FsRoot& root = FsRoot::get();
  if (root.maxTape < 16) {
    root.maxTape = 16;
    fs_alloc_();
  }
  int32_t prepared = fs_newcmn_(&root.id);
  FsIdent& i = FsIdent::of(prepared);
  i.type = FS_TAPE;
  i.name = name;
  i.option = option | FS_TAPE;
  i.failMode = failMode;
  i.readOnly = (option & FS_READONLY) != 0;
  std::unique_ptr<FsTapeRecord> record(new FsTapeRecord);
  record->device = device;
  record->labelled = -1;
  int32_t ident = FsIdents::file(prepared, tableTape, std::move(record));
  i.lastOp = FS_openCode;
  ++root.openTape;
  return ident;
}

// makeTape with the drive opened (FS_tpopen); the status of the open in status.
inline int32_t openTape(std::string const& device, int32_t& status, std::string const& name = "abc1234",
                        int32_t option = 0, int32_t failMode = -1) {
  int32_t ident = makeTape(device, name, option, failMode);
  status = 0;
  FS_tpopen(ident, &status);
  return ident;
}

// Closes the drive of a tape ident and forgets the ident.
inline void forgetTape(int32_t ident) {
  FsRoot& root = FsRoot::get();
  FsIdent& i = FsIdent::of(ident);
  if (i.unit >= 0) TapeDevice::close(i.unit);
  for (int32_t& entry : root.tapeTable)
    if (entry == ident) entry = 0;
  --root.openTape;
  FsIdents::discard(ident);
}

inline FsTapeRecord& tape(int32_t ident) { return *tapeOf(FsIdent::of(ident)); }

}  // namespace TapeTest

#endif
