#ifndef QVD_QVDFOLDERBACKEND_H
#define QVD_QVDFOLDERBACKEND_H

#include <string>
#include <vector>

#include "qvd/QvdBackEnd.h"

// The Qvd server as folders on this host. A server's folder (its Qvd root,
// QVDROOT) holds its site configuration (QvdSiteConfig, "QvdSite.cfg") and
// one folder per project; a project's folder holds one file per dataset
// (QvdStoredDataset), named by the dataset's type, version and ident:
//
//   <root>/QvdSite.cfg
//   <root>/<project>/<type>.<version>.<ident>.qds
//
// Every name is put on disk through QvdNameCodec, so none leaves the
// folder. Datasets are replaced whole, through a temporary file renamed
// into place (QvdStoredDataset::writeFile), so that a reader never meets a
// half-written file; a replace or deletion reads, merges and writes the
// dataset under an exclusive lock on "<type>.<version>.<ident>.lck" beside
// it (QvdDatasetLock), so that writers in several processes or on several
// hosts lose nothing of each other's. A dataset file without any write
// permission bit (as a folder without one) may not be written or replaced;
// neither may a dataset whose version or ident the listings cannot hold
// whole. Listings leave out, with a warning in the client's log naming it,
// a file that cannot be read, one that holds another dataset than its name
// says, and a dataset whose version or ident is too long to be listed.
//
// Every request received is appended, one line, to the request log named
// by QVDREQUESTLOG when the back end was made (none when it is unset; a
// link there is not followed; a new log is readable by its owner only):
//   connect <project>
//   sites <pattern>
//   info <project> <type> <version> <ident>
//   list <project> <type> <domain> <version> <ident>
//   select <project> <type> <version> <ident>
//   maywrite <project> <type> <version> <ident>
//   replace <project> <type> <version> <ident> <TYPE/DOMAIN,... of the modified pairs, or ->
//   delete <project> <type> <domain> <version> <ident>
// Codes are written as their texts (a code 0 as 0); a text that is empty or
// holds a blank is written between double quotes.
//
//   QvdFolderBackEnd server("/rel/SupportFiles/CapiTam/main", "");
//   std::string buffer, why;
//   server.baseInformation("line12", "*", "*", "*", buffer, why);
class QvdFolderBackEnd : public QvdBackEnd {
 public:
  static constexpr char const* requestLogVariable = "QVDREQUESTLOG";

  // root: the server folder; requestLog: the file requests are logged to ("" for none).
  QvdFolderBackEnd(std::string root, std::string requestLog);

  // The folder of project under root.
  static std::string projectFolder(std::string const& root, std::string const& project);
  // The file of a dataset under root.
  static std::string datasetFile(std::string const& root, std::string const& project, int type,
                                 std::string const& version, std::string const& ident);

  QvdReply connect(std::string const& project, std::string& why) override;
  QvdReply siteListing(std::string const& pattern, std::vector<std::string>& entries, std::string& why) override;
  QvdReply baseInformation(std::string const& project, std::string const& type, std::string const& version,
                           std::string const& ident, std::string& buffer, std::string& why) override;
  QvdReply datasetList(std::string const& project, int type, int domain, std::string const& version,
                       std::string const& ident, std::vector<char>& records, std::string& why) override;
  QvdReply select(std::string const& project, int type, std::string const& version, std::string const& ident,
                  QvdStoredDataset& dataset, std::string& why) override;
  QvdReply mayWrite(std::string const& project, int type, std::string const& version, std::string const& ident,
                    std::string& why) override;
  QvdReply replace(std::string const& project, QvdStoredDataset const& dataset,
                   std::set<std::pair<int, int>> const& modified, std::string& why) override;
  QvdReply remove(std::string const& project, int type, int domain, std::string const& version,
                  std::string const& ident, std::string& why) override;

 private:
  void myLog(std::string const& line) const;
  // The headers of the datasets of project (of type only, unless it is the
  // wildcard), in the order of their file names; the files that cannot be
  // listed are reported in the client's log and left out.
  bool myScan(std::string const& project, int type, std::vector<QvdStoredDataset>& datasets, std::string& why) const;
  QvdReply myMayWrite(std::string const& project, int type, std::string const& version, std::string const& ident,
                      std::string& why) const;

  std::string myRoot;
  std::string myRequestLog;
};

#endif
