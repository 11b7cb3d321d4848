#ifndef BASELIB_FS_TESTING_TAPETESTSUPPORT_H
#define BASELIB_FS_TESTING_TAPETESTSUPPORT_H

// Test support of tapes: a stand-in drive under a test directory with its
// medium and call log, tape idents as the tape open leaves them, and a site
// whose drives are stand-ins, with the operator-daemon stand-in.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsTape.h"
#include "baselib/fs/SiteParameters.h"
#include "baselib/fs/TapeDevice.h"
#include "baselib/comm/oc/testing/StandinDaemon.h"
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
  int32_t ident = fs_newid_(prepared, tableTape, std::move(record));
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

// The label group of a tape written with the serial (VOL1, HDR1, HDR2),
// as the description of a medium.
inline std::vector<std::string> labelGroup(std::string const& serial) {
  std::string images[5];
  FsTape::buildLabels(serial, "tester", "14-12-26", images);
  return {images[0], images[1], images[2]};
}

// A site whose LTO2 drives 98 and 99 are the stand-in devices "nst0" and
// "nst1" of the directory, on this host, mounted through the operator
// daemon (daemon true) or by telling the operator, labels used and mounts
// logged; a job name of its own. Set before the first call of the file
// system in the case (each case starts without one: the reset between
// cases ends it); the overrides given come last.
inline void lto2Site(std::string const& directory, bool daemon,
                     std::vector<std::pair<std::string, std::string>> const& overrides = {}) {
  std::vector<std::pair<std::string, std::string>> settings = {
      {"FS_MAXTAPE", "4"},
      {"FS_FLTO2", "98"},
      {"FS_TDLTO2", directory + "/nst0@" + directory + "/nst1"},
      {"FS_TLTO2", octest::thisHost().substr(0, 20) + "=98-99"},
      {"FS_OPDAEMON", daemon ? "yes" : "no"},
      {"FS_USELABEL", "yes"},
      {"FS_LOGMOUNTS", "yes"},
      {"FS_MOUNTFILE", "/var/log/mounts"}};
  settings.insert(settings.end(), overrides.begin(), overrides.end());
  for (auto const& [name, value] : settings) ::setenv(("SG_" + name).c_str(), value.c_str(), 1);
  ::setenv("JOB_NAME", ("tapetest" + std::to_string(::getpid())).c_str(), 1);
}

// Starts the file system with the site's overrides of the environment.
inline void startUp() {
  int32_t status = 0;
  sg_open_(" ", &status, 1);
}

// The operator daemon of the case: the stand-in's port in the process's
// service file (whose name is read once per process), and the site's
// settings (before the first call of the file system).
inline void useDaemon(octest::StandinDaemon const& daemon) {
  std::ofstream(FsTest::processServiceFile()) << "opdaemon " << daemon.port() << "\n";
  for (auto const& [name, value] : octest::daemonSettings("localhost", FsTest::processServiceFile()))
    ::setenv(("SG_" + name).c_str(), value.c_str(), 1);
}

// The LTO2 site of the stand-in drives 98 ("nst0") and 99 ("nst1") with the
// operator daemon running the script, the two drives' media given, started;
// its clock stands still (every close is in the second of its open).
struct TapeSite {
  TapeSite(std::string const& script, std::vector<std::string> const& first, std::vector<std::string> const& second,
       bool daemonMounts = true)
      : drive(first), daemon(script) {
    TapeMedium::described(second).save(drive.directory.file("nst1"));
    useDaemon(daemon);
    lto2Site(drive.directory.path(), daemonMounts);
    startUp();
    FsTape::setClock([] { return int64_t(1000); });
  }
  std::string job() const { return "tapetest" + std::to_string(::getpid()); }
  std::string mountName(int drive, std::string const& label, char const* access) const {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", drive);
    return "/tmp/mt:" + std::string(number) + "-" + job() + "-" + label + "-" + access;
  }
  Drive drive;
  octest::StandinDaemon daemon;
};

// Descriptors of the drive opened and not closed again.
inline int openDescriptors(Drive const& drive) {
  int open = 0;
  for (std::string const& line : drive.calls("open"))
    if (line.find("-> -1 ") == std::string::npos) ++open;
  return open - static_cast<int>(drive.calls("close").size());
}

inline std::vector<std::string> labelled(std::string const& serial, std::vector<std::string> const& rest) {
  std::vector<std::string> items = labelGroup(serial);
  items.insert(items.end(), rest.begin(), rest.end());
  return items;
}

}  // namespace TapeTest

#endif
