#ifndef QVD_QVDBACKEND_H
#define QVD_QVDBACKEND_H

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qvd/QvdStoredDataset.h"

// What the Qvd client asks of its server: the requests that a transport
// would carry. The client's sessions send every request through one back
// end (QvdFolderBackEnd reads and writes the server folders on this host);
// connecting, sending and receiving around each request belong to the
// client (QvdTransport). Texts are passed as the caller gave them; a
// selection text "*" selects any value, a code qvd::wildcardCode any code.
//
//   std::string why;
//   QvdStoredDataset dataset;
//   if (backEnd.select("line12", type, "rev2", "alice", dataset, why) == QvdReply::ok) ...
enum class QvdReply {
  ok,
  notFound,  // no such dataset (or nothing to delete)
  refused,   // the server will not do it (a write-protected dataset)
  failed     // the server could not do it (why tells)
};

class QvdBackEnd {
 public:
  virtual ~QvdBackEnd() = default;

  // Opens the way to the server for a session of project.
  virtual QvdReply connect(std::string const& project, std::string& why) = 0;
  // The entries (project@site) whose project part matches the glob pattern, in the server's order.
  virtual QvdReply siteListing(std::string const& pattern, std::vector<std::string>& entries, std::string& why) = 0;
  // The base-information buffer (QvdBaseInfo) of the datasets of project selected by
  // type text, version and ident; grid datasets (type SGD) are left out. An unknown
  // project gives an empty buffer.
  virtual QvdReply baseInformation(std::string const& project, std::string const& type, std::string const& version,
                                   std::string const& ident, std::string& buffer, std::string& why) = 0;
  // The dataset list: per matching dataset a 40-byte record, its ident (24 bytes) then
  // its version (16 bytes), each NUL-ended. A domain of 0 or the wildcard selects any
  // dataset, another domain the datasets that hold a table of that domain.
  virtual QvdReply datasetList(std::string const& project, int type, int domain, std::string const& version,
                               std::string const& ident, std::vector<char>& records, std::string& why) = 0;
  // The stored dataset with its values; notFound when there is none.
  virtual QvdReply select(std::string const& project, int type, std::string const& version, std::string const& ident,
                          QvdStoredDataset& dataset, std::string& why) = 0;
  // Whether the dataset may be written: ok, or refused.
  virtual QvdReply mayWrite(std::string const& project, int type, std::string const& version,
                            std::string const& ident, std::string& why) = 0;
  // Replaces the stored dataset: the tables of each (table type, domain) pair in
  // modified become those of dataset, every other stored table is kept.
  virtual QvdReply replace(std::string const& project, QvdStoredDataset const& dataset,
                           std::set<std::pair<int, int>> const& modified, std::string& why) = 0;
  // Deletes the dataset's tables of domain (0 or the wildcard: every domain); the
  // dataset goes with its last table. notFound when nothing matches.
  virtual QvdReply remove(std::string const& project, int type, int domain, std::string const& version,
                          std::string const& ident, std::string& why) = 0;
};

#endif
