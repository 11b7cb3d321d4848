/*
 * Serves Qvd requests from a folder tree. The root holds one folder per project, and each dataset
 * is one ".qds" file in it whose name joins the encoded type, version and ident, with a ".lck"
 * lock file beside it. Each request method first appends a line to the optional request log and
 * then works on the files. Listings scan a project folder and filter the datasets read from it,
 * and select reads one file. Replace and remove check write permission through myMayWrite, take
 * the dataset lock, read the stored file again, change its tables, and then rewrite or unlink it.
 */
#include "qvd/QvdFolderBackEnd.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "qvd/QvdBaseInfo.h"
#include "qvd/QvdCode.h"
#include "qvd/QvdDatasetLock.h"
#include "qvd/QvdLog.h"
#include "qvd/QvdNameCodec.h"
#include "qvd/QvdSiteConfig.h"

namespace {

char const extension[] = ".qds";
std::size_t const maxFileName = 255;

std::string logText(std::string const& text) {
  // Empty text, or text with a blank, tab or newline, is put in quotes so that the blank-separated
  // log fields can still be told apart: "Shot Point" is logged as "\"Shot Point\"".
  if (!text.empty() && text.find_first_of(" \t\n") == std::string::npos) return text;
  return "\"" + text + "\"";
}

// Code 0 is logged as "0" rather than through codeText.
std::string logCode(int code) { return code == 0 ? std::string("0") : logText(qvd::codeText(code)); }

// The selection "*" matches any value; any other selection must be equal.
bool anyOrEqual(std::string const& selection, std::string const& value) { return selection == "*" || selection == value; }

// Both 0 and the wildcard code mean any domain.
bool anyDomain(int domain) { return domain == 0 || domain == qvd::wildcardCode; }

// Whether a version or ident is held whole by the listings (and may be opened).
bool listable(std::string const& text) { return text.size() <= QvdBaseInfo::maxVersionOrIdent; }

// The lock file of a dataset's file: beside it, of the same name with ".lck" for ".qds".
std::string lockFile(std::string const& datasetPath) {
  // sizeof counts the terminating zero, hence the -1: four characters are cut, so "VI.v1.a.qds"
  // becomes "VI.v1.a.lck". The path must end in ".qds".
  return datasetPath.substr(0, datasetPath.size() - (sizeof extension - 1)) + ".lck";
}

// The permission bits of path; -1 when it does not exist.
int modeOf(std::string const& path, bool& isDirectory) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return -1;
  isDirectory = S_ISDIR(status.st_mode);
  // The mask keeps the permission bits together with setuid, setgid and sticky. isDirectory is
  // only set when stat succeeds.
  return static_cast<int>(status.st_mode & 07777);
}

void putText(std::vector<char>& records, std::string const& text, std::size_t width) {
  // Text is cut to width-1 bytes and the field is zero-filled, so a zero always ends it: "abc" in
  // a field of width 24 gives 3 bytes and 21 zeros. Width must be at least 1.
  std::size_t const n = std::min(text.size(), width - 1);
  records.insert(records.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
  records.insert(records.end(), width - n, '\0');
}

}  // namespace

QvdFolderBackEnd::QvdFolderBackEnd(std::string root, std::string requestLog)
    : myRoot(std::move(root)), myRequestLog(std::move(requestLog)) {}

std::string QvdFolderBackEnd::projectFolder(std::string const& root, std::string const& project) {
  return root + "/" + QvdNameCodec::encode(project);
}

std::string QvdFolderBackEnd::datasetFile(std::string const& root, std::string const& project, int type,
                                          std::string const& version, std::string const& ident) {
  // Each part is encoded separately and the parts are joined with dots under the project folder,
  // so every dataset has a single file path.
  return projectFolder(root, project) + "/" + QvdNameCodec::encode(qvd::codeText(type)) + "." +
         QvdNameCodec::encode(version) + "." + QvdNameCodec::encode(ident) + extension;
}

void QvdFolderBackEnd::myLog(std::string const& line) const {
  // An empty log path turns logging off. Open or write failures are ignored, so logging never
  // makes a request fail.
  if (myRequestLog.empty()) return;
  // Never through a link planted under its name; readable by its owner only.
  int const fd = open(myRequestLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string const text = line + "\n";
  ssize_t const ignored = write(fd, text.data(), text.size());
  (void)ignored;
  close(fd);
}

QvdReply QvdFolderBackEnd::connect(std::string const& project, std::string& why) {
  myLog("connect " + logText(project));
  bool isDirectory = false;
  // Only the root folder is checked; the project's folder may not exist yet.
  if (modeOf(myRoot, isDirectory) < 0 || !isDirectory) {
    why = "the server folder " + myRoot + " does not exist";
    return QvdReply::failed;
  }
  return QvdReply::ok;
}

QvdReply QvdFolderBackEnd::siteListing(std::string const& pattern, std::vector<std::string>& entries,
                                       std::string& why) {
  myLog("sites " + logText(pattern));
  entries.clear();
  QvdSiteConfig config;
  if (!QvdSiteConfig::load(myRoot + "/" + QvdSiteConfig::fileName, config, why)) return QvdReply::failed;
  for (std::string const& entry : config.entries)
    if (fnmatch(pattern.c_str(), QvdSiteConfig::projectOf(entry).c_str(), 0) == 0) entries.push_back(entry);
  return QvdReply::ok;
}

bool QvdFolderBackEnd::myScan(std::string const& project, int type, std::vector<QvdStoredDataset>& datasets,
                              std::string& why) const {
  datasets.clear();
  std::string const folder = projectFolder(myRoot, project);
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) {
    // A missing project folder gives an empty listing and success, since a project with no
    // datasets has no folder.
    if (errno == ENOENT || errno == ENOTDIR) return true;
    why = "cannot list " + folder + ": " + std::strerror(errno);
    return false;
  }
  // The files of one type are known by their names' first part.
  std::string const head = type == qvd::wildcardCode ? std::string() : QvdNameCodec::encode(qvd::codeText(type)) + ".";
  std::vector<std::string> names;
  while (dirent* entry = readdir(directory)) {
    std::string const name = entry->d_name;
    std::size_t const n = sizeof extension - 1;
    if (name.size() > n && name.compare(name.size() - n, n, extension) == 0 && name.compare(0, head.size(), head) == 0)
      names.push_back(name);
  }
  closedir(directory);
  // Sorting makes the listing order independent of readdir's order.
  std::sort(names.begin(), names.end());
  // A file that cannot be listed is reported by name and left out; the
  // others are listed.
  for (std::string const& name : names) {
    QvdStoredDataset dataset;
    std::string const path = folder + "/" + name;
    std::string fault;
    if (!QvdStoredDataset::readFile(path, dataset, fault, false)) {
      QvdLog::write(QvdLog::warning, "%%W The dataset file %s is left out: %s", path.c_str(), fault.c_str());
      continue;
    }
    std::string const named = qvd::codeText(dataset.type) + " " + dataset.version + " " + dataset.ident;
    // The file must sit at the path its own contents give. Otherwise select, replace and remove,
    // which rebuild paths from names, would reach another file.
    if (datasetFile(myRoot, project, dataset.type, dataset.version, dataset.ident) != path) {
      QvdLog::write(QvdLog::warning, "%%W The dataset file %s is left out: it holds the dataset %s", path.c_str(),
                    named.c_str());
      continue;
    }
    if (!listable(dataset.version) || !listable(dataset.ident)) {
      QvdLog::write(QvdLog::warning,
                    "%%W The dataset %s is left out: its version or ident is longer than %zu characters",
                    named.c_str(), QvdBaseInfo::maxVersionOrIdent);
      continue;
    }
    datasets.push_back(std::move(dataset));
  }
  return true;
}

QvdReply QvdFolderBackEnd::baseInformation(std::string const& project, std::string const& type,
                                           std::string const& version, std::string const& ident,
                                           std::string& buffer, std::string& why) {
  myLog("info " + logText(project) + " " + logText(type) + " " + logText(version) + " " + logText(ident));
  buffer.clear();
  std::vector<QvdStoredDataset> datasets;
  // All types are scanned; grid (SGD) datasets are kept out of the base information.
  if (!myScan(project, qvd::wildcardCode, datasets, why)) return QvdReply::failed;
  int const grid = qvd::packCode("SGD");
  for (QvdStoredDataset const& dataset : datasets)
    if (dataset.type != grid && anyOrEqual(type, qvd::codeText(dataset.type)) &&
        anyOrEqual(version, dataset.version) && anyOrEqual(ident, dataset.ident))
      QvdBaseInfo::appendDataset(buffer, dataset);
  return QvdReply::ok;
}

QvdReply QvdFolderBackEnd::datasetList(std::string const& project, int type, int domain, std::string const& version,
                                       std::string const& ident, std::vector<char>& records, std::string& why) {
  myLog("list " + logText(project) + " " + logCode(type) + " " + logCode(domain) + " " + logText(version) + " " +
        logText(ident));
  records.clear();
  std::vector<QvdStoredDataset> datasets;
  if (!myScan(project, type, datasets, why)) return QvdReply::failed;
  for (QvdStoredDataset const& dataset : datasets) {
    // The name prefix already narrows the scan; this filter works on the type the file holds.
    if (type != qvd::wildcardCode && type != dataset.type) continue;
    if (!anyOrEqual(version, dataset.version) || !anyOrEqual(ident, dataset.ident)) continue;
    bool domainMatches = anyDomain(domain);
    // A dataset matches when any domain is asked for or when at least one of its tables has that
    // domain.
    for (QvdStoredTable const& table : dataset.tables) domainMatches = domainMatches || table.domain == domain;
    if (!domainMatches) continue;
    // Each record is 40 bytes: the ident in 24 and the version in 16.
    putText(records, dataset.ident, 24);
    putText(records, dataset.version, 16);
  }
  return QvdReply::ok;
}

QvdReply QvdFolderBackEnd::select(std::string const& project, int type, std::string const& version,
                                  std::string const& ident, QvdStoredDataset& dataset, std::string& why) {
  myLog("select " + logText(project) + " " + logCode(type) + " " + logText(version) + " " + logText(ident));
  std::string const path = datasetFile(myRoot, project, type, version, ident);
  bool isDirectory = false;
  // A missing file gives notFound and leaves why unset.
  if (modeOf(path, isDirectory) < 0) return QvdReply::notFound;
  if (!QvdStoredDataset::readFile(path, dataset, why, true)) return QvdReply::failed;
  return QvdReply::ok;
}

QvdReply QvdFolderBackEnd::myMayWrite(std::string const& project, int type, std::string const& version,
                                      std::string const& ident, std::string& why) const {
  bool isDirectory = false;
  int const rootMode = modeOf(myRoot, isDirectory);
  if (rootMode < 0 || !isDirectory) {
    why = "the server folder " + myRoot + " does not exist";
    return QvdReply::failed;
  }
  std::string const folder = projectFolder(myRoot, project);
  std::string const path = datasetFile(myRoot, project, type, version, ident);
  // The encoded project name and the dataset's file name (the path less the folder and its slash)
  // must each fit in 255 bytes.
  if (QvdNameCodec::encode(project).size() > maxFileName || path.size() - folder.size() - 1 > maxFileName) {
    why = "the names of the dataset are too long for the server";
    return QvdReply::failed;
  }
  if (!listable(version) || !listable(ident)) {
    why = "the version or ident of the dataset is longer than " + std::to_string(QvdBaseInfo::maxVersionOrIdent) +
          " characters";
    return QvdReply::failed;
  }
  int const folderMode = modeOf(folder, isDirectory);
  int const fileMode = modeOf(path, isDirectory);
  // Only permission bits are checked. When the project folder is missing, the root must have a
  // write bit. An existing folder or file with no write bit for anyone makes the request refused.
  if ((folderMode < 0 && (rootMode & 0222) == 0) || (folderMode >= 0 && (folderMode & 0222) == 0) ||
      (fileMode >= 0 && (fileMode & 0222) == 0)) {
    why = "the dataset is write-protected on the server";
    return QvdReply::refused;
  }
  return QvdReply::ok;
}

QvdReply QvdFolderBackEnd::mayWrite(std::string const& project, int type, std::string const& version,
                                    std::string const& ident, std::string& why) {
  myLog("maywrite " + logText(project) + " " + logCode(type) + " " + logText(version) + " " + logText(ident));
  return myMayWrite(project, type, version, ident, why);
}

QvdReply QvdFolderBackEnd::replace(std::string const& project, QvdStoredDataset const& dataset,
                                   std::set<std::pair<int, int>> const& modified, std::string& why) {
  std::string pairs;
  for (auto const& [type, domain] : modified)
    pairs += (pairs.empty() ? "" : ",") + qvd::codeText(type) + "/" + (domain == 0 ? "0" : qvd::codeText(domain));
  myLog("replace " + logText(project) + " " + logCode(dataset.type) + " " + logText(dataset.version) + " " +
        logText(dataset.ident) + " " + (pairs.empty() ? "-" : pairs));
  QvdReply const allowed = myMayWrite(project, dataset.type, dataset.version, dataset.ident, why);
  if (allowed != QvdReply::ok) return allowed;

  std::string const folder = projectFolder(myRoot, project);
  std::string const path = datasetFile(myRoot, project, dataset.type, dataset.version, dataset.ident);
  bool isDirectory = false;
  if (modeOf(folder, isDirectory) < 0) {
    bool brings = false;  // a new project folder only for a dataset that brings tables
    // When the project folder is missing and no table of the dataset belongs to a modified pair,
    // there is nothing to write, so ok is returned without making the folder.
    for (QvdStoredTable const& table : dataset.tables) brings = brings || modified.count({table.type, table.domain});
    if (!brings) return QvdReply::ok;
    // EEXIST is accepted because another writer may make the folder first.
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
      why = "cannot make " + folder + ": " + std::strerror(errno);
      return QvdReply::failed;
    }
  }
  // The stored dataset is read, merged and written under its lock, so that
  // no other writer replaces it in between.
  QvdDatasetLock lock;
  if (!lock.acquire(lockFile(path), why)) return QvdReply::failed;
  QvdStoredDataset stored;
  // The existence of the file is checked again here, under the lock.
  bool const exists = modeOf(path, isDirectory) >= 0;
  if (exists && !QvdStoredDataset::readFile(path, stored, why, true)) return QvdReply::failed;

  // The stored tables of unmodified pairs stay where they are; the tables of a
  // modified pair take the place of the first stored table of that pair, or
  // follow the stored ones when the pair is new.
  QvdStoredDataset result;
  result.type = dataset.type;
  result.version = dataset.version;
  result.ident = dataset.ident;
  std::set<std::pair<int, int>> placed;
  // placePair adds every table of the incoming dataset for a pair only once, at the first place
  // the pair is met. For example, stored [VI/2D, TV/3D, TV/3D] with modified {TV/3D} and incoming
  // [TV/3D x] gives [VI/2D, x].
  auto placePair = [&](std::pair<int, int> const& pair) {
    if (!placed.insert(pair).second) return;
    for (QvdStoredTable const& table : dataset.tables)
      if (std::make_pair(table.type, table.domain) == pair) result.tables.push_back(table);
  };
  for (QvdStoredTable& table : stored.tables) {
    std::pair<int, int> const pair(table.type, table.domain);
    if (modified.count(pair) == 0)
      result.tables.push_back(std::move(table));
    else
      placePair(pair);
  }
  // Modified pairs not yet stored are appended in the incoming order. A modified pair with no
  // incoming table loses all its stored tables.
  for (QvdStoredTable const& table : dataset.tables) {
    std::pair<int, int> const pair(table.type, table.domain);
    if (modified.count(pair) != 0) placePair(pair);
  }
  if (result.tables.empty()) {
    // When nothing was stored and nothing was brought, no file is written.
    if (!exists) return QvdReply::ok;  // nothing to keep, nothing stored
    why = "the replaced dataset would hold no table";
    return QvdReply::refused;
  }
  return result.writeFile(path, why) ? QvdReply::ok : QvdReply::failed;
}

QvdReply QvdFolderBackEnd::remove(std::string const& project, int type, int domain, std::string const& version,
                                  std::string const& ident, std::string& why) {
  myLog("delete " + logText(project) + " " + logCode(type) + " " + logCode(domain) + " " + logText(version) + " " +
        logText(ident));
  std::string const path = datasetFile(myRoot, project, type, version, ident);
  bool isDirectory = false;
  // Existence is checked before permission, so a missing dataset reports notFound rather than a
  // permission reason.
  if (modeOf(path, isDirectory) < 0) {
    why = "no such dataset";
    return QvdReply::notFound;
  }
  QvdReply const allowed = myMayWrite(project, type, version, ident, why);
  if (allowed != QvdReply::ok) return allowed;
  QvdDatasetLock lock;
  if (!lock.acquire(lockFile(path), why)) return QvdReply::failed;
  // Checked again under the lock, because another writer may have removed the file in between.
  if (modeOf(path, isDirectory) < 0) {
    why = "no such dataset";
    return QvdReply::notFound;
  }
  QvdStoredDataset stored;
  if (!QvdStoredDataset::readFile(path, stored, why, true)) return QvdReply::failed;
  std::size_t const before = stored.tables.size();
  // Any domain removes every table; otherwise only the tables of that domain are removed.
  if (anyDomain(domain)) {
    stored.tables.clear();
  } else {
    stored.tables.erase(std::remove_if(stored.tables.begin(), stored.tables.end(),
                                       [domain](QvdStoredTable const& t) { return t.domain == domain; }),
                        stored.tables.end());
  }
  // When no table was removed, the domain had no tables and notFound is returned.
  if (stored.tables.size() == before) {
    why = "the dataset has no table of domain " + qvd::codeText(domain);
    return QvdReply::notFound;
  }
  // A dataset left with no tables is unlinked rather than written empty.
  if (stored.tables.empty()) {
    if (unlink(path.c_str()) != 0) {
      why = "cannot remove " + path + ": " + std::strerror(errno);
      return QvdReply::failed;
    }
    return QvdReply::ok;
  }
  return stored.writeFile(path, why) ? QvdReply::ok : QvdReply::failed;
}
