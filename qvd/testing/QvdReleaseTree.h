#ifndef QVD_TESTING_QVDRELEASETREE_H
#define QVD_TESTING_QVDRELEASETREE_H

// Test support: a temporary release tree for the Qvd client, removed with
// everything in it at the end. It holds SystemFiles/ and
// SupportFiles/CapiTam/ with the dictionary written as QvdDict.bin (the
// standard one unless the test gives its own), and one folder per Qvd
// server with its site configuration and its projects' datasets. The
// environment (the variables the Qvd client reads among them: HREL,
// QVDROOT, QVDPROJ, QVDDICT, QVDREQUESTLOG, QVDDBG, JOBN, STEP) and the
// current directory go back to what they were when the tree goes, whoever
// changed them meanwhile.
//
//   QvdReleaseTree tree;
//   QvdServerFolder server = tree.server("main");
//   server.addProject("line12", "oslo").put("line12", QvdDatasetBuilder::velocity(tree.dictionary(), ...));
//   tree.useServer("main", "line12");  // HREL, QVDROOT, QVDPROJ, QVDDICT
//   QvdInit();

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "qvd/QvdDictionary.h"
#include "qvd/QvdFolderBackEnd.h"
#include "qvd/QvdSiteConfig.h"
#include "qvd/QvdStoredDataset.h"
#include "qvd/testing/QvdStandardDictionary.h"
#include "utility/testing/ScopedEnvironment.h"

// One server's folder in a release tree.
class QvdServerFolder {
 public:
  QvdServerFolder(std::string root, QvdDictionary const& dictionary) : myRoot(std::move(root)), myDictionary(dictionary) {}

  // The server folder (its Qvd root), without a trailing slash.
  std::string const& root() const { return myRoot; }
  QvdDictionary const& dictionary() const { return myDictionary; }

  // Appends "project@site" ("project" without a site) to the site configuration.
  QvdServerFolder& addProject(std::string const& project, std::string const& site = "") {
    QvdSiteConfig config = siteConfig();
    config.entries.push_back(site.empty() ? project : project + "@" + site);
    std::string why;
    if (!config.save(myRoot + "/" + QvdSiteConfig::fileName, why)) throw std::runtime_error(why);
    return *this;
  }
  QvdSiteConfig siteConfig() const {
    QvdSiteConfig config;
    std::string why;
    if (!QvdSiteConfig::load(myRoot + "/" + QvdSiteConfig::fileName, config, why)) throw std::runtime_error(why);
    return config;
  }

  // Writes a dataset of project (its folder made when missing).
  QvdServerFolder& put(std::string const& project, QvdStoredDataset const& dataset) {
    std::filesystem::create_directories(QvdFolderBackEnd::projectFolder(myRoot, project));
    std::string why;
    if (!dataset.writeFile(file(project, dataset.type, dataset.version, dataset.ident), why))
      throw std::runtime_error(why);
    return *this;
  }

  // The file of a dataset (type as a packed code or as text).
  std::string file(std::string const& project, int type, std::string const& version, std::string const& ident) const {
    return QvdFolderBackEnd::datasetFile(myRoot, project, type, version, ident);
  }
  std::string file(std::string const& project, std::string const& type, std::string const& version,
                   std::string const& ident) const {
    return file(project, qvd::packCode(type), version, ident);
  }
  bool has(std::string const& project, std::string const& type, std::string const& version,
           std::string const& ident) const {
    return std::filesystem::exists(file(project, type, version, ident));
  }
  // The stored dataset with its values; throws when it cannot be read.
  QvdStoredDataset get(std::string const& project, std::string const& type, std::string const& version,
                       std::string const& ident) const {
    QvdStoredDataset dataset;
    std::string why;
    if (!QvdStoredDataset::readFile(file(project, type, version, ident), dataset, why, true))
      throw std::runtime_error(why);
    return dataset;
  }
  // Takes every write permission from a dataset's file, so the server may not replace it.
  void protect(std::string const& project, std::string const& type, std::string const& version,
               std::string const& ident) const {
    chmod(file(project, type, version, ident).c_str(), 0444);
  }

 private:
  std::string myRoot;
  QvdDictionary const& myDictionary;
};

class QvdReleaseTree {
 public:
  QvdReleaseTree() : myDictionary(qvdStandardDictionary()) {
    char const* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qvd-release-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    myRelease = pattern + "/";
    std::filesystem::create_directories(myRelease + "SystemFiles");
    std::filesystem::create_directories(capiTam());
    myWriteDictionary();
  }
  ~QvdReleaseTree() {
    std::error_code ignored;
    // Protected files and folders stay removable for their owner.
    for (auto const& entry : std::filesystem::recursive_directory_iterator(myRelease, ignored))
      if (entry.is_directory(ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(myRelease, ignored);
  }
  QvdReleaseTree(QvdReleaseTree const&) = delete;
  QvdReleaseTree& operator=(QvdReleaseTree const&) = delete;

  // The release folder (HREL), ending with '/'.
  std::string const& release() const { return myRelease; }
  // The release's "SupportFiles/CapiTam/", ending with '/'.
  std::string capiTam() const { return myRelease + "SupportFiles/CapiTam/"; }
  std::string dictionaryPath() const { return capiTam() + "QvdDict.bin"; }

  QvdDictionary const& dictionary() const { return myDictionary; }
  // Replaces the dictionary and rewrites QvdDict.bin.
  void setDictionary(QvdDictionary dictionary) {
    myDictionary = std::move(dictionary);
    myWriteDictionary();
  }

  // The folder of server name (made when missing).
  QvdServerFolder server(std::string const& name) const {
    std::string const root = capiTam() + name;
    std::filesystem::create_directories(root);
    return QvdServerFolder(root, myDictionary);
  }

  // Sets HREL, QVDROOT (the server's folder), QVDPROJ and QVDDICT, and
  // QVDREQUESTLOG when a request log is given (else unsets it).
  void useServer(std::string const& server, std::string const& project, std::string const& requestLog = "") const {
    setenv("HREL", myRelease.c_str(), 1);
    setenv("QVDROOT", (capiTam() + server).c_str(), 1);
    setenv("QVDPROJ", project.c_str(), 1);
    setenv("QVDDICT", dictionaryPath().c_str(), 1);
    if (requestLog.empty())
      unsetenv("QVDREQUESTLOG");
    else
      setenv("QVDREQUESTLOG", requestLog.c_str(), 1);
  }

 private:
  void myWriteDictionary() const {
    std::string why;
    if (!myDictionary.save(dictionaryPath(), why)) throw std::runtime_error(why);
  }

  ScopedEnvironment myEnvironment;
  std::string myRelease;
  QvdDictionary myDictionary;
};

#endif
