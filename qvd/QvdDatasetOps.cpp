/*
 * Turns the client's dataset requests into server exchanges and builds the object trees they
 * return. open checks its resources, then, by mode, either selects the stored dataset and copies
 * its tables and attributes into child objects, or asks the server whether the dataset may be
 * written and lays out empty tables from the dictionary. replace sends only the tables whose
 * (type, domain) pair is marked modified and clears the marks after an ok reply. remove, list,
 * baseInformation and listProjects each run a QvdTransport::exchange, with a callback on the back
 * end that fills reply and why, and map the outcome to a status, logging errors.
 */
#include "qvd/QvdDatasetOps.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "qvd/Qvd.h"
#include "qvd/QvdBaseInfo.h"
#include "qvd/QvdClient.h"
#include "qvd/QvdCode.h"
#include "qvd/QvdLog.h"
#include "qvd/QvdObjects.h"
#include "qvd/QvdSiteConfig.h"
#include "qvd/QvdTableOps.h"
#include "qvd/QvdTransport.h"

namespace {

// Zero and the wildcard code both mean every domain; open records such a dataset with domain 0.
bool anyDomain(int domain) { return domain == 0 || domain == qvd::wildcardCode; }

int limitedTextsRefused() {
  return QvdLog::write(QvdLog::plain, "ERROR : Version - Ident are limited to 15 characters");
}

int mandatory(char const* resource, char const* objectClass) {
  return QvdLog::write(QvdLog::error, "%%E resource %s is mandatory at creation of %s object", resource, objectClass);
}

// A selected dataset: the objects of the stored dataset's tables of domain (any for 0 or the wildcard).
bool buildSelected(QvdObject dataset, QvdStoredDataset& stored, int domain) {
  // Moves attribute data and parameters out of stored, so stored is spent after this call; tables
  // of other domains are skipped.
  for (QvdStoredTable& t : stored.tables) {
    if (!anyDomain(domain) && t.domain != domain) continue;
    // The record count goes into the int length field, so a count above INT_MAX is refused and
    // open destroys the half-built dataset.
    if (t.records > std::uint32_t(INT_MAX)) {
      QvdLog::write(QvdLog::error, "%%E Table %s of dataset %s holds too many records", t.name.c_str(),
                    dataset->name.c_str());
      return false;
    }
    QvdObject table = QvdObjects::make('T', dataset);
    table->type = t.type;
    table->domain = t.domain;
    table->name = t.name;
    table->ident = t.ident;
    table->length = static_cast<int>(t.records);
    table->date = t.date;
    for (QvdStoredAttribute& a : t.attributes) {
      // Parameter-set attributes become 'P' objects holding parameters, all others 'A' objects
      // holding data, the same split toStored reads back.
      QvdObject object = QvdObjects::make(a.isParameterSet() ? 'P' : 'A', table);
      object->type = a.code;
      object->name = a.name;
      object->key = a.key;
      object->storedFormat = a.format;
      object->storedWidth = a.width;
      object->data = std::move(a.data);
      object->parameters = std::move(a.parameters);
    }
  }
  return true;
}

// A prepared dataset: the dictionary's layout of its type, the tables of domain only (any for 0 or the wildcard).
void buildLayout(QvdObject dataset, int domain) {
  QvdDictionary* dictionary = QvdClient::instance().dictionary();
  QvdDatasetLayout const* layout = dictionary->findLayout(dataset->type);
  // A type with no layout leaves the dataset without children, and open then refuses it as empty.
  if (layout == nullptr) return;
  for (QvdLayoutTable const& t : layout->tables) {
    if (!anyDomain(domain) && t.domain != domain) continue;
    QvdObject table = QvdObjects::make('T', dataset);
    table->type = t.type;
    table->domain = t.domain;
    // Each table is named by its type code and takes the dataset's ident; its attributes come from
    // the layout's arrays with their key flags.
    table->name = qvd::codeText(t.type);
    table->ident = dataset->ident;
    for (QvdLayoutArray const& a : t.arrays) QvdTableOps::addAttribute(table, a.attribute, a.key);
  }
}

QvdObject findLocal(QvdObject session, int type, std::string const& version, std::string const& ident) {
  // Only direct children of the session are searched; the first dataset matching type, version and
  // ident wins, and its domain is not compared.
  for (QvdObject d = session->firstChild; d != nullptr; d = d->nextSibling)
    if (d->objectClass->id == 'D' && d->type == type && d->version == version && d->ident == ident) return d;
  return nullptr;
}

QvdObject discarded(QvdObject dataset) {
  QvdObjects::destroy(dataset);
  return nullptr;
}

// Every open path that ends with a dataset without children destroys it here and returns null.
QvdObject refuseEmpty(QvdObject dataset) {
  QvdLog::write(QvdLog::error, "%%E Request failed due to a constraint with data already saved");
  return discarded(dataset);
}

// Reads one more reply after a failed one, as the protocol asks, and gives status.
int afterFailedReply(int status, char const* request) {
  // Only receiveFailed triggers the extra receive; that receive's own status is ignored and the
  // first failure is returned.
  if (status == QvdTransport::receiveFailed) QvdTransport::receive(request);
  return status;
}

}  // namespace

std::string QvdDatasetOps::datasetName(int type, std::string const& version, std::string const& ident) {
  return qvd::codeText(type) + " " + version + " " + ident;
}

QvdObject QvdDatasetOps::makeDataset(QvdObject session, int type, int domain, std::string const& version,
                                     std::string const& ident) {
  QvdObject dataset = QvdObjects::make('D', session);
  dataset->type = type;
  dataset->domain = domain;
  dataset->version = version;
  dataset->ident = ident;
  dataset->name = datasetName(type, version, ident);
  return dataset;
}

QvdObject QvdDatasetOps::open(QvdObject session, QvdResourceList const& resources) {
  // Checks run in this order: session class, unknown resource, version or ident length, missing
  // type, missing version, type unknown to the dictionary, mode outside 1 to 3; each logs and
  // returns null before any exchange.
  if (session->objectClass->id != 'S') {
    QvdLog::write(QvdLog::error, "%%E QvdOpen() needs a session object, not %s", session->name.c_str());
    return nullptr;
  }
  char const* ident = nullptr;
  char const* version = nullptr;
  int type = 0;
  int domain = 0;
  // Mode defaults to 1: 1 selects an existing dataset only, 2 prepares a new one only, 3 selects
  // and falls back to preparing when the server answers notFound.
  int mode = 1;
  bool hasType = false;
  for (QvdResourceList::Pair const& p : resources.pairs) {
    if (p.id == QvdNident) {
      ident = p.text();
    } else if (p.id == QvdNversion) {
      version = p.text();
    } else if (p.id == QvdNtype) {
      type = p.number;
      hasType = true;
    } else if (p.id == QvdNdomain) {
      domain = p.number;
    } else if (p.id == QvdNmode) {
      mode = p.number;
    } else {
      QvdLog::write(QvdLog::error, "%%E resource %s is not valid in QvdOpen() call",
                    QvdResourceList::name(p.id).c_str());
      return nullptr;
    }
  }
  std::size_t const longest = QvdBaseInfo::maxVersionOrIdent;
  if ((version != nullptr && std::strlen(version) > longest) || (ident != nullptr && std::strlen(ident) > longest)) {
    limitedTextsRefused();
    return nullptr;
  }
  // Without QvdNident the session's ident is used.
  std::string const theIdent = ident != nullptr ? std::string(ident) : session->ident;
  if (!hasType) {
    mandatory("QvdNtype", "Dataset");
    return nullptr;
  }
  if (version == nullptr) {
    mandatory("QvdNversion", "Dataset");
    return nullptr;
  }
  QvdClient& client = QvdClient::instance();
  if (client.dictionary()->findType(type) == nullptr) {
    QvdLog::write(QvdLog::error, "%%E The type %s is unknown in the dictionnary", qvd::codeText(type).c_str());
    return nullptr;
  }
  if (mode < 1 || mode > 3) {
    QvdLog::write(QvdLog::error, "%%E resource QvdNmode is mandatory in QvdOpen() call");
    return nullptr;
  }
  std::string const theVersion = version;
  std::string const typeText = qvd::codeText(type);
  QvdObject local = findLocal(session, type, theVersion, theIdent);

  if (mode == 1 || mode == 3) {
    // Select modes hand back a dataset already open in the session rather than building a second
    // copy.
    if (local != nullptr) return local;
    QvdStoredDataset stored;
    QvdReply reply = QvdReply::failed;
    std::string why;
    int const status = QvdTransport::exchange(
        session, "select",
        [&](QvdBackEnd& server, std::string& w) {
          return server.select(session->project, type, theVersion, theIdent, stored, w);
        },
        reply, why);
    if (status != 0) return nullptr;
    if (reply == QvdReply::ok) {
      // The raw domain still goes to buildSelected to filter tables, while the dataset records 0
      // for any domain.
      QvdObject dataset = makeDataset(session, type, anyDomain(domain) ? 0 : domain, theVersion, theIdent);
      dataset->mode = mode;
      if (!buildSelected(dataset, stored, domain)) return discarded(dataset);
      if (dataset->firstChild == nullptr) return refuseEmpty(dataset);
      return dataset;
    }
    // Any reply other than ok or notFound ends every mode with an error; only notFound lets mode 3
    // go on to preparing, after logging the missing version.
    if (reply != QvdReply::notFound) {
      QvdLog::write(QvdLog::error, "%%E Unable to read the dataset %s %s %s: %s", typeText.c_str(),
                    theVersion.c_str(), theIdent.c_str(), why.c_str());
      return nullptr;
    }
    QvdLog::write(QvdLog::error, "%%E Not existing version : %s %s %s", typeText.c_str(), theVersion.c_str(),
                  theIdent.c_str());
    if (mode == 1) return nullptr;
  }

  // Reached with a local dataset only in mode 2, since modes 1 and 3 returned it above; a second
  // dataset with the same type, version and ident is refused.
  if (local != nullptr) {
    QvdLog::write(QvdLog::error, "%%E Dataset already exists locally: %s", local->name.c_str());
    return nullptr;
  }
  QvdReply reply = QvdReply::failed;
  std::string why;
  // The server is asked first whether the dataset may be written; a refusal and other failures are
  // logged apart.
  int const status = QvdTransport::exchange(
      session, "maywrite",
      [&](QvdBackEnd& server, std::string& w) {
        return server.mayWrite(session->project, type, theVersion, theIdent, w);
      },
      reply, why);
  if (status != 0) return nullptr;
  if (reply == QvdReply::refused) {
    QvdLog::write(QvdLog::error, "%%E Dataset may not be replaced on Server : %s %s %s", typeText.c_str(),
                  theVersion.c_str(), theIdent.c_str());
    return nullptr;
  }
  if (reply != QvdReply::ok) {
    QvdLog::write(QvdLog::error, "%%E Unable to prepare the dataset %s %s %s: %s", typeText.c_str(),
                  theVersion.c_str(), theIdent.c_str(), why.c_str());
    return nullptr;
  }
  QvdObject dataset = makeDataset(session, type, anyDomain(domain) ? 0 : domain, theVersion, theIdent);
  dataset->mode = mode;
  // Only this prepare path sets writable.
  dataset->writable = true;
  buildLayout(dataset, domain);
  if (dataset->firstChild == nullptr) return refuseEmpty(dataset);
  return dataset;
}

int QvdDatasetOps::close(QvdObject dataset) {
  // Closes the table children only and always returns 0.
  for (QvdObject t = dataset->firstChild; t != nullptr; t = t->nextSibling)
    if (t->objectClass->id == 'T') QvdTableOps::close(t);
  return 0;
}

int QvdDatasetOps::saveChildren(QvdObject object) {
  int status = 0;
  // Every child with a save slot is saved even after one fails; the first non-zero status is
  // returned, so statuses 0, 3, 5 give 3.
  for (QvdObject child = object->firstChild; child != nullptr; child = child->nextSibling)
    if (child->objectClass->save != nullptr) {
      int const s = child->objectClass->save(child);
      if (status == 0) status = s;
    }
  return status;
}

QvdStoredDataset QvdDatasetOps::toStored(QvdObject dataset) {
  QvdStoredDataset stored;
  stored.type = dataset->type;
  stored.version = dataset->version;
  stored.ident = dataset->ident;
  // One timestamp serves every table of the call and is written back to each sent table object, so
  // the local tree shows the date sent.
  std::int64_t const now = QvdClient::instance().now();
  for (QvdObject t = dataset->firstChild; t != nullptr; t = t->nextSibling) {
    // A table goes out only if its (type, domain) pair is in modifiedPairs; with none marked, the
    // stored dataset has no tables.
    if (t->objectClass->id != 'T' || dataset->modifiedPairs.count(std::make_pair(t->type, t->domain)) == 0) continue;
    t->date = now;
    QvdStoredTable table;
    table.type = t->type;
    table.domain = t->domain;
    table.name = t->name;
    table.ident = t->ident;
    table.date = t->date;
    table.records = static_cast<std::uint32_t>(t->length);
    for (QvdObject a = t->firstChild; a != nullptr; a = a->nextSibling) {
      QvdStoredAttribute attribute;
      attribute.code = a->type;
      attribute.format = a->storedFormat;
      attribute.width = a->storedWidth;
      attribute.key = a->key;
      attribute.name = a->name;
      // 'A' objects send their data, any other child sends its parameters.
      if (a->objectClass->id == 'A')
        attribute.data = a->data;
      else
        attribute.parameters = a->parameters;
      table.attributes.push_back(std::move(attribute));
    }
    stored.tables.push_back(std::move(table));
  }
  return stored;
}

int QvdDatasetOps::replace(QvdObject dataset) {
  QvdObject session = dataset->parent;
  // The stored form and a copy of the marks are taken before the exchange; the marks are cleared
  // only after an ok reply, so a refused or failed replace keeps them for the next try.
  QvdStoredDataset const stored = toStored(dataset);
  std::set<std::pair<int, int>> const modified = dataset->modifiedPairs;
  QvdReply reply = QvdReply::failed;
  std::string why;
  int const status = QvdTransport::exchange(
      session, "replace",
      [&](QvdBackEnd& server, std::string& w) { return server.replace(session->project, stored, modified, w); },
      reply, why);
  if (status != 0) return status;
  std::string const typeText = qvd::codeText(dataset->type);
  if (reply == QvdReply::refused)
    return QvdLog::write(QvdLog::error, "%%E Dataset may not be replaced on Server : %s %s %s (%s)",
                         typeText.c_str(), dataset->version.c_str(), dataset->ident.c_str(), why.c_str());
  if (reply != QvdReply::ok)
    return QvdLog::write(QvdLog::error, "%%E Unable to replace the dataset %s: %s", dataset->name.c_str(),
                         why.c_str());
  dataset->modifiedPairs.clear();
  QvdLog::write(QvdLog::info, "%%I Dataset %s replaced successfully", dataset->name.c_str());
  return 0;
}

int QvdDatasetOps::remove(QvdObject dataset) {
  QvdObject session = dataset->parent;
  std::string const typeText = qvd::codeText(dataset->type);
  QvdLog::write(QvdLog::info, "Deleting version : %s %s %s", typeText.c_str(), dataset->version.c_str(),
                dataset->ident.c_str());
  QvdReply reply = QvdReply::failed;
  std::string why;
  int const status = QvdTransport::exchange(
      session, "delete",
      [&](QvdBackEnd& server, std::string& w) {
        // The dataset's own domain goes to the server, 0 when it was opened for any domain.
        return server.remove(session->project, dataset->type, dataset->domain, dataset->version, dataset->ident, w);
      },
      reply, why);
  if (status != 0) return status;
  if (reply == QvdReply::ok) return 0;
  if (reply == QvdReply::notFound)
    return QvdLog::write(QvdLog::error, "%%E Not existing version : %s %s %s", typeText.c_str(),
                         dataset->version.c_str(), dataset->ident.c_str());
  if (reply == QvdReply::refused)
    return QvdLog::write(QvdLog::error, "%%E Dataset may not be deleted on Server : %s %s %s", typeText.c_str(),
                         dataset->version.c_str(), dataset->ident.c_str());
  return QvdLog::write(QvdLog::error, "%%E Unable to delete the dataset %s: %s", dataset->name.c_str(), why.c_str());
}

int QvdDatasetOps::list(QvdObject dataset) {
  QvdObject session = dataset->parent;
  // The list fields are emptied first, so any failure below leaves an empty list rather than the
  // previous one.
  dataset->listCount = 0;
  dataset->listRecords = nullptr;
  dataset->listBuffer.clear();
  std::vector<char> records;
  QvdReply reply = QvdReply::failed;
  std::string why;
  int const status = QvdTransport::exchange(
      session, "list",
      [&](QvdBackEnd& server, std::string& w) {
        return server.datasetList(session->project, dataset->type, dataset->domain, dataset->version,
                                  dataset->ident, records, w);
      },
      reply, why);
  if (status != 0) return status;
  if (reply != QvdReply::ok)
    return QvdLog::write(QvdLog::error, "%%E Unable to list the datasets %s: %s", dataset->name.c_str(), why.c_str());
  dataset->listBuffer = std::move(records);
  // Records are 40 bytes: 120 bytes give 3, and a short tail is dropped, so 100 bytes give 2.
  dataset->listCount = static_cast<int>(dataset->listBuffer.size() / 40);
  if (dataset->listCount == 0) {
    QvdLog::write(QvdLog::info, "%%I No data selected in database");
    return 0;
  }
  // listRecords points into listBuffer and stays valid only until listBuffer next changes.
  dataset->listRecords = dataset->listBuffer.data();
  return 0;
}

int QvdDatasetOps::baseInformation(char const* type, char const* version, char const* ident, char** buffer,
                                   int* length) {
  // length is zeroed first, so when it is given every failure reports an empty buffer.
  if (length != nullptr) *length = 0;
  if (!QvdObjects::is(qvdSession, 'S'))
    return QvdLog::write(QvdLog::error, "%%E QvdBaseGetInfoBuf : there is no current session");
  if (buffer == nullptr || length == nullptr)
    return QvdLog::write(QvdLog::error, "%%E QvdBaseGetInfoBuf : no place for the buffer or its length");
  // A missing text becomes "*"; type is cut to 7 characters, version and ident to
  // maxVersionOrIdent.
  std::string const theType = std::string(type != nullptr ? type : "*").substr(0, 7);
  std::string const theVersion = std::string(version != nullptr ? version : "*").substr(0, QvdBaseInfo::maxVersionOrIdent);
  std::string const theIdent = std::string(ident != nullptr ? ident : "*").substr(0, QvdBaseInfo::maxVersionOrIdent);
  QvdObject session = qvdSession;
  std::string reply;
  QvdReply answer = QvdReply::failed;
  std::string why;
  int status = QvdTransport::exchange(
      session, "info",
      [&](QvdBackEnd& server, std::string& w) {
        return server.baseInformation(session->project, theType, theVersion, theIdent, reply, w);
      },
      answer, why);
  if (status != 0) return afterFailedReply(status, "info");
  if (answer != QvdReply::ok)
    return QvdLog::write(QvdLog::error, "%%E Unable to get the base information of %s: %s", session->project.c_str(),
                         why.c_str());
  // An empty reply returns 0 with length 0 and buffer untouched, and reads no frames.
  if (reply.empty()) return 0;
  if (reply.size() > std::size_t(INT_MAX))
    return QvdLog::write(QvdLog::error, "%%E The base information of %s is too large", session->project.c_str());
  // The data frames, then the final reply.
  std::size_t const frameSize = 4096;
  // One receive per 4096-byte frame of the reply, rounded up, so 10000 bytes take 3 receives, then
  // one more for the final reply.
  for (std::size_t sent = 0; sent < reply.size(); sent += frameSize) {
    status = QvdTransport::receive("info");
    if (status != 0) return afterFailedReply(status, "info");
  }
  status = QvdTransport::receive("info");
  if (status != 0) return afterFailedReply(status, "info");
  // The block comes from malloc, so the caller releases it with free; it holds exactly length
  // bytes with no terminating zero.
  char* block = static_cast<char*>(std::malloc(reply.size()));
  if (block == nullptr) return QvdLog::write(QvdLog::error, "%%E QvdBaseGetInfoBuf : out of memory");
  std::memcpy(block, reply.data(), reply.size());
  *buffer = block;
  *length = static_cast<int>(reply.size());
  return 0;
}

int QvdDatasetOps::listProjects(int mode, char const* pattern, int* count, char*** names) {
  // Without a root object this returns -1 and logs nothing.
  if (qvdRoot == nullptr) return -1;
  if (count == nullptr || names == nullptr)
    return QvdLog::write(QvdLog::error, "%%E QvdListProjectSite : no place for the count or the names");
  *count = 0;
  QvdObject session = QvdClient::instance().mainSession();
  if (session == nullptr)
    return QvdLog::write(QvdLog::error, "%%E QvdListProjectSite : the main session has been removed");
  // Remembers whether the session was disconnected before, so a connection opened just for the
  // listing is marked closed again whatever the outcome.
  bool const opened = !session->connected;
  std::vector<std::string> entries;
  QvdReply reply = QvdReply::failed;
  std::string why;
  std::string const thePattern = pattern != nullptr ? pattern : "*";
  int status = QvdTransport::exchange(
      session, "sites", [&](QvdBackEnd& server, std::string& w) { return server.siteListing(thePattern, entries, w); },
      reply, why);
  // The extra receive is made only after an ok reply with at least one entry.
  if (status == 0 && reply == QvdReply::ok && !entries.empty()) status = QvdTransport::receive("sites");
  if (opened) session->connected = false;  // the listing's own connection is closed again
  if (status != 0) return status;
  if (reply != QvdReply::ok)
    return QvdLog::write(QvdLog::error, "%%E Unable to list the projects of the server: %s", why.c_str());

  // One 80-byte record per entry, as the server sends them.
  std::size_t const recordSize = 80;
  for (std::string& entry : entries)
    if (entry.size() > recordSize - 1) entry.resize(recordSize - 1);
  std::vector<std::string> shown(entries);
  // Mode 0 shows an entry as its bare project when neither neighbour has the same project: with
  // projects P, Q, Q in a row, the first shows as P and both Q entries in full. Only adjacent
  // entries are compared.
  if (mode == 0)
    for (std::size_t i = 0; i < entries.size(); ++i) {
      std::string const project = QvdSiteConfig::projectOf(entries[i]);
      bool const before = i > 0 && QvdSiteConfig::projectOf(entries[i - 1]) == project;
      bool const after = i + 1 < entries.size() && QvdSiteConfig::projectOf(entries[i + 1]) == project;
      if (!before && !after) shown[i] = project;
    }
  *count = static_cast<int>(shown.size());
  if (shown.empty()) return 0;
  // The array and each string come from calloc, so the caller frees each name and then the array;
  // if a string allocation fails, those made so far are freed and count is reset to 0.
  char** list = static_cast<char**>(std::calloc(shown.size(), sizeof(char*)));
  if (list == nullptr) return QvdLog::write(QvdLog::error, "%%E QvdListProjectSite : out of memory");
  for (std::size_t i = 0; i < shown.size(); ++i) {
    list[i] = static_cast<char*>(std::calloc(recordSize + 1, 1));
    if (list[i] == nullptr) {
      for (std::size_t j = 0; j < i; ++j) std::free(list[j]);
      std::free(list);
      *count = 0;
      return QvdLog::write(QvdLog::error, "%%E QvdListProjectSite : out of memory");
    }
    std::memcpy(list[i], shown[i].data(), shown[i].size());
  }
  *names = list;
  return 0;
}
