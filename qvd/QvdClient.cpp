/*
 * Builds and tears down the client's single root. Init reads QVDROOT, QVDPROJ and the optional
 * QVDDICT, then loads the dictionary and the site configuration. Only when all of these succeed
 * does it install the dictionary, a folder back end, a root object named after the server folder's
 * last component, and one session for the project. The globals qvdRoot and qvdSession point into
 * that object tree, and discard clears them together with the dictionary, back end and server
 * root. Exit saves through the root's class before discarding, while the atexit routine discards
 * without any save.
 */
#include "qvd/QvdClient.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "qvd/Qvd.h"
#include "qvd/QvdFolderBackEnd.h"
#include "qvd/QvdLog.h"
#include "qvd/QvdObjects.h"

extern "C" {
QvdObject qvdRoot = nullptr;
QvdObject qvdSession = nullptr;
}

namespace {

// An unset variable and one set to the empty string both come back empty, so every caller treats
// the two cases alike.
std::string environment(char const* name) {
  char const* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The dictionary beside the server folder: the folder's parent, then "QvdDict.bin".
std::string defaultDictionary(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::size_t const slash = root.rfind('/');
  // For "/srv/qvd/main/" the trailing slash is trimmed, the parent is "/srv/qvd" and the result is
  // "/srv/qvd/QvdDict.bin". "/main" gives parent "/" and "/QvdDict.bin", and a bare "main" gives
  // "./QvdDict.bin".
  std::string const parent = slash == std::string::npos ? std::string(".") : root.substr(0, slash == 0 ? 1 : slash);
  return parent + (parent.back() == '/' ? "" : "/") + "QvdDict.bin";
}

// Trailing slashes are trimmed first, so "/srv/qvd/main/" gives "main" and a bare "main" stays
// "main". A root of "/" keeps its one slash and gives the empty string.
std::string lastPart(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::size_t const slash = root.rfind('/');
  return slash == std::string::npos ? root : root.substr(slash + 1);
}

void endRoutine() { QvdClient::instance().discard(); }

}  // namespace

QvdClient& QvdClient::instance() {
  static auto* client = new QvdClient;  // never destroyed: the end routine may run after static destructors
  return *client;
}

// Every check and load runs into locals before any member or global changes, so a failure at any
// step leaves no dictionary, back end or root behind and qvdRoot stays null.
bool QvdClient::myBuildRoot() {
  std::string const root = environment("QVDROOT");
  if (root.empty()) {
    QvdLog::write(QvdLog::error, "%%E Environment variable QVDROOT is not set");
    return false;
  }
  struct stat status;
  if (stat(root.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    QvdLog::write(QvdLog::error, "%%E The Qvd root %s is not a folder", root.c_str());
    return false;
  }
  std::string const project = environment("QVDPROJ");
  if (project.empty()) {
    QvdLog::write(QvdLog::error, "%%E Environment variable QVDPROJ is not set");
    return false;
  }
  std::string dictionaryPath = environment("QVDDICT");
  if (dictionaryPath.empty()) dictionaryPath = defaultDictionary(root);
  std::string why;
  std::unique_ptr<QvdDictionary> dictionary = QvdDictionary::load(dictionaryPath, why);
  if (!dictionary) {
    QvdLog::write(QvdLog::error, "%%E Unable to load the dictionary: %s", why.c_str());
    return false;
  }
  QvdSiteConfig site;
  if (!QvdSiteConfig::load(root + "/" + QvdSiteConfig::fileName, site, why)) {
    QvdLog::write(QvdLog::error, "%%E Unable to read the site configuration: %s", why.c_str());
    return false;
  }

  // Commit point: from here on the root exists, and qvdSession and the main session both point at
  // the one session made under it.
  myDictionary = std::move(dictionary);
  myBackEnd = std::make_unique<QvdFolderBackEnd>(root, environment(QvdFolderBackEnd::requestLogVariable));
  myServerRoot = root;
  qvdRoot = QvdObjects::make('R', nullptr);
  qvdRoot->name = lastPart(root);
  QvdObject session = QvdObjects::make('S', qvdRoot);
  session->project = project;
  session->name = project;
  qvdSession = session;
  myMainSession = session;

  // The banner is printed only in job mode. The site part appears only when the site configuration
  // names a site for the project.
  if (environment("STEP") == "AX2") {
    char host[256] = "";
    // Passing one byte less than the buffer keeps the zero it was initialised with as a
    // terminator, even if the host name is truncated.
    gethostname(host, sizeof host - 1);
    std::string const siteName = site.siteOf(project);
    if (siteName.empty())
      QvdPrintf("QVD - project %s - base %s - host %s\n", project.c_str(), qvdRoot->name.c_str(), host);
    else
      QvdPrintf("QVD - project %s - site %s - base %s - host %s\n", project.c_str(), siteName.c_str(),
                qvdRoot->name.c_str(), host);
  }
  return true;
}

int QvdClient::init() {
  ++counters.initCalls;
  // The error number is cleared on every call, including a repeated call that finds the root
  // already built.
  qvdErrorNo = 0;
  // A second init keeps the existing root and reads no environment; only exit or discard makes the
  // next call build again.
  if (qvdRoot != nullptr) return 0;
  // A printer the caller installed beforehand is kept; the log printer is used only when none was
  // set.
  if (QvdPrintf == nullptr) QvdPrintf = &QvdLog::print;
  myDebug = std::atoi(environment("QVDDBG").c_str());
  if (!myBuildRoot()) return 1;
  // The end routine is registered once per process, however many init and exit rounds follow.
  if (!myEndRegistered) {
    std::atexit(&endRoutine);
    myEndRegistered = true;
  }
  ++counters.rootsBuilt;
  return 0;
}

int QvdClient::exit() {
  ++counters.exitCalls;
  if (qvdRoot == nullptr) return 0;
  // The save status is what exit returns, but the discard happens whatever the save reports.
  int const status = qvdRoot->objectClass->save(qvdRoot);
  discard();
  ++counters.rootsDiscarded;
  return status;
}

void QvdClient::discard() {
  QvdObjects::destroyAll();
  qvdRoot = nullptr;
  qvdSession = nullptr;
  myMainSession = nullptr;
  myDictionary.reset();
  myBackEnd.reset();
  myServerRoot.clear();
}

// Only the globals that hold this exact object are cleared; the others keep their values.
void QvdClient::forget(QvdObject object) {
  if (object == qvdSession) qvdSession = nullptr;
  if (object == myMainSession) myMainSession = nullptr;
  if (object == qvdRoot) qvdRoot = nullptr;
}

// With no hook installed no fault is reported, so every fault point passes.
bool QvdClient::fault(QvdFaultPoint point, std::string const& request) const {
  return faultHook && faultHook(point, request);
}

// The clock hook, when set, replaces the system time, which is taken in whole seconds.
std::int64_t QvdClient::now() const { return clock ? clock() : static_cast<std::int64_t>(std::time(nullptr)); }
