#ifndef QVD_QVDDATASETOPS_H
#define QVD_QVDDATASETOPS_H

#include <string>

#include "qvd/QvdObjectRec.h"
#include "qvd/QvdResourceList.h"
#include "qvd/QvdStoredDataset.h"

// The operations of datasets and of the requests around them: opening
// (selecting a stored dataset, or preparing a new one from the dictionary's
// layout), replacing and deleting on the server, the dataset list, the
// base information and the site listing, and the save pass of QvdExit
// (which commits nothing).
//
//   QvdObject d = QvdDatasetOps::open(session, resources);  // QvdOpen
//   int status = QvdDatasetOps::replace(d);                 // QvdReplace
class QvdDatasetOps {
 public:
  // QvdOpen with its resources (contract in Qvd.h); session is live.
  static QvdObject open(QvdObject session, QvdResourceList const& resources);
  // The slots of the dataset class: QvdClose (0), QvdReplace, QvdDelete, the list operation.
  static int close(QvdObject dataset);
  static int replace(QvdObject dataset);
  static int remove(QvdObject dataset);
  static int list(QvdObject dataset);
  // The save pass of the root and sessions: their children's save operations; the first non-zero status.
  static int saveChildren(QvdObject object);

  // QvdBaseGetInfoBuf and QvdListProjectSite (contracts in Qvd.h).
  static int baseInformation(char const* type, char const* version, char const* ident, char** buffer, int* length);
  static int listProjects(int mode, char const* pattern, int* count, char*** names);

  // The name of a dataset: type, version and ident separated by blanks.
  static std::string datasetName(int type, std::string const& version, std::string const& ident);
  // A new dataset object under session (not linked to the server).
  static QvdObject makeDataset(QvdObject session, int type, int domain, std::string const& version,
                               std::string const& ident);
  // The stored form of the dataset's tables of modified pairs, dated now.
  static QvdStoredDataset toStored(QvdObject dataset);
};

#endif
