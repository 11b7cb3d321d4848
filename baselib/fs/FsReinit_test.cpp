// The file system's re-initialisation from the FS_* site parameters.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <sstream>

#include "baselib/base/UtEnvironment.h"
#include "baselib/base/UtProcess.h"
#include "baselib/fs/SiteParameters.h"
#include "baselib/fs/testing/FsTestSupport.h"

using namespace FsTest;

namespace {

// Joins with commas; an empty list gives "".
std::string joined(std::vector<std::string> const& list) {
  std::string text;
  for (size_t k = 0; k < list.size(); ++k) text += (k == 0 ? "" : ",") + list[k];
  return text;
}

// The fields of the root that the cases look at, as "key=value" lines.
std::string snapshot(FsRoot& r) {
  std::ostringstream s;
  // The tape and density codes are written in hex. The cluster name shows as "<this host>" when it
  // equals this host, so the expectations do not depend on the machine.
  s << "maxOpen=" << r.maxOpen << "\nmaxDisk=" << r.maxDisk << "\nmaxC=" << r.maxC << "\nmaxFortran=" << r.maxFortran
    << "\nmaxTape=" << r.maxTape << "\nmaxVlr=" << r.maxVlr << "\nszhead=" << r.minHeaderSize
    << "\nlocking=" << r.locking << "\nasync=" << r.asyncIo << "\nsigio=" << r.sigioInstalled
    << "\nscratch=" << r.scratchDirectory << "\ndvSize=" << r.dvSize << "\nminDvSize=" << r.minDvSize
    << "\npartial=" << r.partialBufferWords << "\nmaxVlrSize=" << r.maxVlrSize << "\nreserve=" << r.reserve
    << "\npad=" << r.diskPadFactor << "\nholesForbidden=" << r.holesForbidden << "\nremote=" << r.allowRemote
    << "\ndoLabels=" << r.doLabels << "\ndoEofs=" << r.doEofs << "\nrelease=" << r.driveRelease
    << "\nlockPattern=" << r.lockPattern << "\nlockInfo=" << r.lockInfo << "\nkeepOpen=" << r.keepOpen
    << "\ncaching=" << r.caching << "\ncacheSize=" << r.cacheSize << "\nstatistics=" << r.statisticsFlag
    << "\noffline=" << r.offlineDelay << "\ndefTape=" << std::hex << r.defaultTape << "\ndefDens=" << r.defaultDensity
    << std::dec << "\nmost=" << r.diskMethodMost << "\ndata=" << joined(r.dataDirs)
    << "\nalldisks=" << joined(r.allDisks) << "\ncTable=" << r.cTable.size() << "\ncluster=" << r.clusterMembers
    << "\nclusterName=" << (r.clusterName == r.thisHost ? "<this host>" : r.clusterName)
    << "\nnearRoot=" << r.nearlineRoot << "\nnearDir=" << r.nearlineDirectory
    << "\nnearDirs=" << joined(r.nearlineDirs) << "\nnearHostDirs=" << joined(r.nearlineHostDirs)
    << "\nnearDelete=" << r.nearlineDelete << "\nnearCheck=" << r.nearlineCheck;
  std::vector<std::string> words;
  for (size_t k = 0; k < r.areaWords.size(); ++k) words.push_back(std::to_string(r.areaWords[k]));
  s << "\nareas=" << joined(words);
  for (FsRoot::Family const& f : r.families)
    s << "\nmedia." << f.word << "=" << f.mediaCode << "\nmaxrec." << f.word << "=" << f.maxRecordLength;
  std::vector<std::string> ranges;
  for (FsRoot::DriveRange const& d : r.driveRanges)
    ranges.push_back(d.host + ":" + std::to_string(d.first) + "-" + std::to_string(d.last));
  s << "\nranges=" << joined(ranges) << "\nremotehosts=" << joined({r.remoteTapeHosts.begin(), r.remoteTapeHosts.end()})
    << "\n";
  return s.str();
}

struct Outcome {
  std::string fields;
  std::string failure;  // "<method>: <reason>" of a failed pass
  std::vector<std::string> reports;
};

// One or more passes of the start-up in a child with the parameters set.
Outcome passes(std::vector<std::pair<char const*, char const*>> const& parameters, int count = 1) {
  TestDirectory directory;
  std::string out = directory.file("outcome");
  inChild([&] {
    directory.enter();
    unsetenv("RELEASE");
    for (auto const& p : parameters) setenv((std::string("SG_") + p.first).c_str(), p.second, 1);
    catchReports();
    std::string failure;
    for (int pass = 0; pass < count && failure.empty(); ++pass) {
      // quietlyRaisedBy turns a failed call into method and reason instead of ending the child.
      Raised r = quietlyRaisedBy([] {
        int32_t status = 0;
        sg_open_(" ", &status, 1);
      });
      if (r.raised) failure = r.method + ": " + r.reason;
    }
    // The child writes its result to a file. The parent sorts "failure=" and "report=" lines out,
    // and everything else forms the fields.
    std::string text = snapshot(FsRoot::get()) + "failure=" + failure + "\n";
    for (std::string const& report : reportTexts()) text += "report=" + report + "\n";
    writeFile(out, text);
    return 0;
  });
  Outcome o;
  std::istringstream in(readFile(out));
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 8, "failure=") == 0)
      o.failure = line.substr(8);
    else if (line.compare(0, 7, "report=") == 0)
      o.reports.push_back(line.substr(7));
    else
      o.fields += line + "\n";
  }
  return o;
}

// Whether the fields hold each "key=value".
testing::AssertionResult holds(Outcome const& o, std::vector<std::string> const& wanted) {
  // A wanted entry must match a whole line, either after a newline or at the very start. This
  // keeps "maxOpen=5000" from matching "maxOpen=50000".
  for (std::string const& w : wanted)
    if (o.fields.find("\n" + w + "\n") == std::string::npos && o.fields.compare(0, w.size() + 1, w + "\n") != 0)
      return testing::AssertionFailure() << "missing " << w << " in\n" << o.fields;
  return testing::AssertionSuccess();
}

}  // namespace

TEST(FsReinit, NoParameterAtAll) {
  // With no parameters, every default applies and nothing is reported.
  Outcome o = passes({});
  EXPECT_EQ(o.failure, "");
  EXPECT_TRUE(o.reports.empty());
  EXPECT_TRUE(holds(o, {"maxOpen=5000", "maxDisk=5000", "maxC=5000", "maxFortran=1000", "maxVlr=1000", "maxTape=0",
                        "locking=0", "async=0", "scratch=/tmp/", "dvSize=1000000000", "minDvSize=10000000",
                        "partial=250000", "maxVlrSize=2000000000", "reserve=0", "pad=1", "holesForbidden=1",
                        "remote=1", "doLabels=1", "release=1", "lockPattern=/lock", "lockInfo=0", "cTable=5000",
                        "cluster=", "clusterName=<this host>", "nearDir=", "most=1", "maxrec.square=131067",
                        "maxrec.3490=262144", "maxrec.cartridge=245760", "maxrec.LTO=2147483647"}));
}

TEST(FsReinit, HeaderSizeIsOnlyRaised) {
  // 100 is below the existing floor and leaves 256, while 1024 raises it.
  EXPECT_TRUE(holds(passes({{"FS_SZHEAD", "100"}}), {"szhead=256"}));
  EXPECT_TRUE(holds(passes({{"FS_SZHEAD", "1024"}}), {"szhead=1024"}));
  // A later pass with a smaller value keeps the larger one.
  TestDirectory directory;
  std::string out = directory.file("szhead");
  inChild([&] {
    setenv("SG_FS_SZHEAD", "1024", 1);
    int32_t status = 0;
    sg_open_(" ", &status, 1);
    setenv("SG_FS_SZHEAD", "100", 1);
    // The second start-up in the same process sees 100 and keeps 1024.
    fs_reinit_();
    writeFile(out, std::to_string(FsRoot::get().minHeaderSize));
    return 0;
  });
  EXPECT_EQ(readFile(out), "1024");
}

TEST(FsReinit, YesNoParametersAndTheirWarnings) {
  // These three are compared exactly, so "YES" warns just as "maybe" and "x" do.
  Outcome locking = passes({{"FS_LOCKING", "YES"}, {"FS_CACHING", "maybe"}, {"FS_SPOOLING", "x"}});
  EXPECT_TRUE(holds(locking, {"locking=0", "caching=0"}));
  EXPECT_EQ(locking.reports, (std::vector<std::string>{"FS_reinit:46:Parameter \"FS_LOCKING\". Locking disabled.",
                                                       "FS_reinit:46:Parameter \"FS_CACHING\". Caching disabled.",
                                                       "FS_reinit:46:Parameter \"FS_SPOOLING\". Tape spooling disabled."}));
  EXPECT_TRUE(holds(passes({{"FS_LOCKING", "yes"}, {"FS_CACHING", "yes"}, {"FS_CACHESIZE", "800"}}),
                    {"locking=1", "caching=1", "cacheSize=800"}));
  Outcome keep = passes({{"FS_KEEPOPEN", "maybe"}});
  EXPECT_TRUE(holds(keep, {"keepOpen=0"}));
  EXPECT_EQ(keep.reports, std::vector<std::string>{"FS_reinit:46:FS_KEEPOPEN should be yes or no, not maybe."});
  // FS_KEEPOPEN, FS_STATISTICS and FS_HOLES accept any case.
  EXPECT_TRUE(holds(passes({{"FS_KEEPOPEN", "Yes"}, {"FS_STATISTICS", "YES"}, {"FS_HOLES", "Yes"}}),
                    {"keepOpen=1", "statistics=1", "holesForbidden=0"}));
}

TEST(FsReinit, RefusedValuesFailThePass) {
  struct Case {
    std::vector<std::pair<char const*, char const*>> parameters;
    char const* failure;
  } const cases[] = {
      {{{"FS_HOLES", "maybe"}}, "FS_reinit: The SG parameter FS_HOLES must be \"yes\" or \"no\"."},
      {{{"FS_ALLOWRF", "maybe"}}, "FS_rfinit: SG parameter FS_ALLOWRF must be yes or no."},
      {{{"FS_DISKMETHOD", "fast"}}, "FS_reinit: SG parameter FS_DISKMETHOD must be \"most\" or \"robin\"."},
      {{{"FS_OPDAEMON", "x"}}, "FS_reinit: SG parameter FS_OPDAEMON must be \"yes\" or \"no\"."},
      {{{"FS_DRIVERESREL", "YES"}}, "FS_reinit: SG parameter FS_DRIVERESREL must be \"yes\" or \"no\"."},
      {{{"FS_CHECKNEARLINE", "x"}}, "FS_reinit: SG parameter FS_CHECKNEARLINE should be yes or no, not x"},
      {{{"FS_SCRATCH", "host:scratch"}}, "FS_reinit: Need code for remote FS_SCRATCH directory."},
      {{{"FS_NEARLINE", "/near"}, {"FS_NEARDELETE", "keep"}},
       "FS_reinit: SG parameter FS_NEARDELETE should be rename or delete, not keep"},
      {{{"FS_MAXTAPE", "2"}}, "FS_reinit: Tapes are allowed but no drives are given. (Parameters FS_MAXTAPE, FS_TD*.)"},
      {{{"FS_MAXTAPE", "2"}, {"FS_F3592", "0"}, {"FS_TD3592", "/dev/st0"}, {"FS_DEFTAPE", "FS_3490"},
        {"FS_DEFDENS", "FS_6250"}},
       "FS_reinit: FS_DEFDENS must be blank for FS_3490 tapes."},
      {{{"FS_MAXTAPE", "2"}, {"FS_F3592", "0"}, {"FS_TD3592", "/dev/st0"}, {"FS_DEFDENS", "FS_6250"}},
       "FS_reinit: Default density without default tape."},
      {{{"FS_MAXTAPE", "2"}, {"FS_F3592", "0"}, {"FS_TD3592", "/dev/st0"}, {"FS_TAPETYPES", "lto xy"}},
       "FS_reinit: Parameter FS_TAPETYPES has a bad value. (lto xy)."},
      {{{"FS_MAXTAPE", "2"}, {"FS_F3592", "0"}, {"FS_TD3592", "/dev/st0"}, {"FS_LOGMOUNTS", "yes"}},
       "FS_reinit: Paremter FS_MOUNTFILE is required."},
      {{{"FS_MAXTAPE", "2"}, {"FS_F3592", "0"}, {"FS_TD3592", "/dev/st0"}, {"FS_LABEL", "ibm"}},
       "FS_reinit: FS_LABEL: Only \"ansi\" labels are allowed."},
  };
  for (Case const& c : cases) EXPECT_EQ(passes(c.parameters).failure, c.failure) << c.failure;
}

TEST(FsReinit, DefaultTapeAndDensity) {
  // FS_DEFTAPE matches in any case, but the lower-case density is unknown: it warns and stays 0,
  // which an FS_LTO2 default then refuses.
  Outcome lower = passes({{"FS_MAXTAPE", "2"}, {"FS_FLTO2", "0"}, {"FS_TDLTO2", "/dev/nst0"},
                          {"FS_DEFTAPE", "fs_lto2"}, {"FS_DEFDENS", "fs_hidensity"}});
  EXPECT_EQ(lower.failure, "FS_reinit: Density does not match FS_LTO2 tapes.");
  EXPECT_EQ(lower.reports, std::vector<std::string>{"FS_reinit:46:Unknown value for FS_DEFDENS."});
  Outcome good = passes({{"FS_MAXTAPE", "2"}, {"FS_FLTO2", "0"}, {"FS_TDLTO2", "/dev/nst0"},
                         {"FS_DEFTAPE", "fs_lto2"}, {"FS_DEFDENS", "FS_HIDENSITY"}});
  EXPECT_EQ(good.failure, "");
  EXPECT_TRUE(holds(good, {"defTape=60800000", "defDens=2000000", "maxTape=2"}));
}

TEST(FsReinit, TapeBlockValues) {
  // Walks the tape block values. 45 clamps to 30. "3592 xy" gives xy, "DLT" alone gives an empty
  // code, and LTO keeps "mt". "bogus" is reported and skipped, while h1 and h2 land in the DLT and
  // LTO3 slots.
  Outcome o = passes({{"FS_MAXTAPE", "2"},
                      {"FS_F3592", "0"},
                      {"FS_TD3592", "/dev/st0"},
                      {"FS_OFFLINEDELAY", "45"},
                      {"FS_TAPETYPES", "3592 xy@DLT"},
                      {"FS_REMOTETAPES", "DLT=h1 bogus LTO3=h2"},
                      {"FS_DOLABELS", "no"}});
  EXPECT_EQ(o.failure, "");
  EXPECT_TRUE(holds(o, {"offline=30", "media.3592=xy", "media.DLT=", "media.LTO=mt", "doLabels=0",
                        "remotehosts=,,,,,,h1,,h2,"}));
  EXPECT_EQ(o.reports, std::vector<std::string>{"FS_reinit:46:FS_REMOTETAPES has a bad value \"bogus\"."});
  EXPECT_TRUE(holds(passes({{"FS_MAXTAPE", "2"}, {"FS_F3592", "0"}, {"FS_TD3592", "/dev/st0"},
                            {"FS_OFFLINEDELAY", "-5"}}),
                    {"offline=0"}));
}

TEST(FsReinit, RemoteTapesOnThisHostAreNotStored) {
  char host[64];
  UT_hostname(host, 63);
  // The LTO3 host equals this host and is dropped. With FS_REMOTETAPES present, the missing drive
  // lists do not fail the pass.
  std::string value = "DLT=h1 LTO3=" + std::string(host).substr(0, 20);
  EXPECT_TRUE(holds(passes({{"FS_MAXTAPE", "2"}, {"FS_REMOTETAPES", value.c_str()}}),
                    {"remotehosts=,,,,,,h1,,,"}));
}

TEST(FsReinit, RecordLengthsAndDriveRanges) {
  // Checks record lengths and drive ranges. "none" gives the largest int32_t, and "lto3" matches
  // case-insensitively. "3592=x1" is reported and 3592 keeps its default. "h3" lacks '=', so h4 is
  // never read. Drive ranges run before record lengths, so the FS_TSQUARE report comes first.
  Outcome o = passes({{"FS_MAXRECLEN", "3490=65536@DLT7000=none@lto3=32768@bogus=1@3592=x1"},
                      {"FS_TDLT", "h1=1-4,x@  h2=5-8"},
                      {"FS_TLTO", "h3@h4=1-2"},
                      {"FS_TSQUARE", "h5=2-x"}});
  EXPECT_TRUE(holds(o, {"maxrec.3490=65536", "maxrec.DLT7000=2147483647", "maxrec.LTO3=32768",
                        "maxrec.3592=2147483647", "ranges=h1:1-4,h2:5-8"}));
  EXPECT_EQ(o.reports, (std::vector<std::string>{"FS_reinit:46:FS_TSQUARE has a bad value \"h5=2-x\".",
                                                 "FS_reinit:46:FS_MAXRECLEN has a bad value \"bogus=1\".",
                                                 "FS_reinit:46:FS_MAXRECLEN has a bad value \"3592=x1\"."}));
}

TEST(FsReinit, ReserveClampsAndPartialBufferIsInWords) {
  // 95 is clamped with a warning, and 10 bytes give 2 words.
  Outcome high = passes({{"FS_RESERVE", "95"}, {"FS_PARTIALBUF", "10"}});
  EXPECT_TRUE(holds(high, {"reserve=0.9", "partial=2"}));
  EXPECT_EQ(high.reports, std::vector<std::string>{"FS_reinit:46:FS_RESERVE SG parameter must be between 0 and 90%"});
  EXPECT_TRUE(holds(passes({{"FS_RESERVE", "-1"}}), {"reserve=0"}));
  EXPECT_TRUE(holds(passes({{"FS_RESERVE", "10"}}), {"reserve=0.1"}));
}

TEST(FsReinit, ScratchDirectory) {
  // Paths with a slash end in exactly one slash.
  EXPECT_TRUE(holds(passes({{"FS_SCRATCH", "/data/tmp"}}), {"scratch=/data/tmp/"}));
  EXPECT_TRUE(holds(passes({{"FS_SCRATCH", "/data/tmp/"}}), {"scratch=/data/tmp/"}));
  // A relative name that stat cannot find falls back to /tmp/ with a warning.
  Outcome missing = passes({{"FS_SCRATCH", "nosuchdir"}});
  EXPECT_TRUE(holds(missing, {"scratch=/tmp/"}));
  EXPECT_EQ(missing.reports,
            std::vector<std::string>{"FS_reinit:46:The directory nosuchdir for FS_SCRATCH does not exist, using /tmp"});
}

TEST(FsReinit, DirectoryListsMarkTheAllDisksList) {
  // The comment and the blank entries are dropped. /d1 is in both FS_DATADIR and FS_SCRATCHDIR, so
  // it carries both marks, and /d2 only the scratch mark. /d3 is not in the all-disks list and
  // marks nothing. The C table size follows FS_MAXC.
  Outcome o = passes({{"FS_ALLDISKS", "/d1@#comment@ @/d2"},
                      {"FS_DATADIR", "/d1@/d3"},
                      {"FS_SCRATCHDIR", "/d1@/d2"},
                      {"FS_MAXC", "7"}});
  EXPECT_TRUE(holds(o, {"alldisks=/d1,/d2", "data=/d1,/d3", "areas=1310720,1048576", "cTable=7"}));
}

TEST(FsReinit, ClusterFromTheParameterAndNearlineDirectories) {
  // The blank member is skipped, and "a" names the cluster. The nearline directory and the
  // per-host directories are built from that name, and "Delete" is accepted through lowering.
  Outcome o = passes({{"FS_CLUSTER", "a@ @b"}, {"FS_NEARLINE", "/near"}, {"FS_NEARDIR", "/n1@/n2"},
                      {"FS_NEARDELETE", "Delete"}});
  EXPECT_TRUE(holds(o, {"cluster=:a::b:", "clusterName=a", "nearRoot=/near/", "nearDir=/near/a/", "nearDirs=/n1,/n2",
                        "nearHostDirs=/n1/a,/n2/a", "nearDelete=1"}));
}

TEST(FsReinit, DiskMethodRobinStartsWithinTheLists) {
  // "ROBIN" is lowered and accepted. The start indexes are random, so the child checks only their
  // ranges.
  Outcome o = passes({{"FS_DISKMETHOD", "ROBIN"}, {"FS_DATADIR", "/d1@/d2@/d3"}});
  EXPECT_TRUE(holds(o, {"most=0"}));
  TestDirectory directory;
  std::string out = directory.file("start");
  inChild([&] {
    setenv("SG_FS_DISKMETHOD", "robin", 1);
    setenv("SG_FS_DATADIR", "/d1@/d2@/d3", 1);
    setenv("SG_FS_NEARLINE", "/near", 1);
    setenv("SG_FS_NEARDIR", "/n1@/n2", 1);
    int32_t status = 0;
    sg_open_(" ", &status, 1);
    FsRoot& r = FsRoot::get();
    writeFile(out, std::to_string(r.dataStart >= 0 && r.dataStart < 3) +
                       std::to_string(r.nearlineStart >= 1 && r.nearlineStart <= 2));
    return 0;
  });
  EXPECT_EQ(readFile(out), "11");
}

TEST(FsReinit, AsynchronousSignalHandlerIsInstalledOnce) {
  // The second pass with "yes" finds sigioInstalled set and does not install again.
  Outcome o = passes({{"FS_ASYNC", "yes"}}, 2);
  EXPECT_TRUE(holds(o, {"async=1", "sigio=1"}));
  TestDirectory directory;
  std::string out = directory.file("handler");
  inChild([&] {
    // The child starts from the default action (process communication,
    // started by an earlier case of the process, installs a handler of its own).
    UT_signal(SIGIO, nullptr, 1);
    int32_t action = 0;
    UT_qsignal(SIGIO, &action);
    std::string before = std::to_string(action);
    setenv("SG_FS_ASYNC", "yes", 1);
    int32_t status = 0;
    sg_open_(" ", &status, 1);
    UT_qsignal(SIGIO, &action);
    std::string after = std::to_string(action);
    // The "no" pass clears asyncIo only; the handler stays.
    setenv("SG_FS_ASYNC", "no", 1);
    fs_reinit_();
    UT_qsignal(SIGIO, &action);
    writeFile(out, before + after + std::to_string(action) + std::to_string(FsRoot::get().asyncIo));
    return 0;
  });
  EXPECT_EQ(readFile(out), "1-1-10");  // default, handler, handler stays after "no"
}
