// The public calls of the Qvd client (Qvd.h): each checks its object
// against the registry of live objects, reads its resource list and hands
// the work to the object's class or to the dataset and table operations.

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "qvd/Qvd.h"
#include "qvd/QvdBaseInfo.h"
#include "qvd/QvdClient.h"
#include "qvd/QvdCode.h"
#include "qvd/QvdDatasetOps.h"
#include "qvd/QvdLog.h"
#include "qvd/QvdObjects.h"
#include "qvd/QvdResourceList.h"
#include "qvd/QvdTableOps.h"

namespace {

// One resource of an object, as QvdGet hands it out and QvdFind compares it.
struct Value {
  // none means the object's class does not hold that resource.
  enum Kind { none, number, text, pointer } kind = none;
  int n = 0;
  std::string const* s = nullptr;
  void* p = nullptr;
};

// Maps a resource id to the object's member, depending on the class letter that idOf reports. The
// returned Value points into the object and does not copy it.
Value valueOf(QvdObject o, int id) {
  char const c = QvdObjects::idOf(o);
  Value v;
  auto number = [&v](int n) {
    v.kind = Value::number;
    v.n = n;
  };
  auto text = [&v](std::string const& s) {
    v.kind = Value::text;
    v.s = &s;
  };
  // QvdNname comes first, so every class answers it. The other ids answer only for the letters
  // listed and otherwise leave kind none.
  if (id == QvdNname) {
    text(o->name);
  } else if (id == QvdNmode && c == 'D') {
    number(o->mode);
  } else if (id == QvdNproject && c == 'S') {
    text(o->project);
  } else if (id == QvdNident && (c == 'S' || c == 'D' || c == 'T')) {
    text(o->ident);
  } else if (id == QvdNtype && (c == 'D' || c == 'T' || c == 'A' || c == 'P')) {
    number(o->type);
  } else if (id == QvdNversion && c == 'D') {
    text(o->version);
  } else if (id == QvdNdomain && (c == 'D' || c == 'T')) {
    number(o->domain);
  } else if (id == QvdNlength && c == 'T') {
    number(o->length);
  } else if (id == QvdNfmt && c == 'A') {
    // A format of 0 counts as unset, so the stored format is reported. Example: an array created
    // without QvdNfmt reports its stored format.
    number(o->format == 0 ? o->storedFormat : o->format);
  } else if (id == QvdNvalues && c == 'A') {
    v.kind = Value::pointer;
    v.p = o->values;
  }
  return v;
}

// Every pair must equal the child's value. A resource the child lacks rejects it. An empty list
// matches any child, so QvdFind with no resources returns the first child.
bool matches(QvdObject o, QvdResourceList const& resources) {
  for (QvdResourceList::Pair const& pair : resources.pairs) {
    Value const v = valueOf(o, pair.id);
    switch (v.kind) {
      case Value::number:
        if (pair.number != v.n) return false;
        break;
      case Value::text:
        // A text pair that carries no text never matches.
        if (pair.text() == nullptr || *v.s != pair.text()) return false;
        break;
      case Value::pointer:
        if (pair.pointer != v.p) return false;
        break;
      default: return false;
    }
  }
  return true;
}

// The body's result; failure after a log line when it throws (memory exhausted by
// a huge length, say): no exception leaves the client.
template <class R, class F>
R guarded(char const* call, R failure, F body) {
  // Any std::exception, such as a failed allocation, becomes a log line naming the call and the
  // failure value.
  try {
    return body();
  } catch (std::exception const& e) {
    QvdLog::write(QvdLog::error, "%%E %s : %s", call, e.what());
    return failure;
  }
}

// Whether a call may go on with its resources and its object (else the log line is written).
bool accepted(QvdResourceList const& resources, QvdObject object, char const* call) {
  // The list is refused as a whole when it was not read in full, instead of being acted on in
  // part.
  if (!resources.complete()) {
    QvdLog::write(QvdLog::error, "%%E %s : more than %d resources given", call, QvdResourceList::maxPairs);
    return false;
  }
  return QvdObjects::check(object, call);
}

// Returns the status that QvdLog::write gives for the error level, so callers can return it as
// their own result.
int notAvailable(QvdResourceList::Pair const& pair, QvdObject o, char const* what) {
  return QvdLog::write(QvdLog::error, "%%E resource %s %s %s object", QvdResourceList::name(pair.id).c_str(), what,
                       o->objectClass->name);
}

// A null text is never too long. Example: a 15-character ident passes, a 16-character one is
// refused.
bool tooLong(char const* text) { return text != nullptr && std::strlen(text) > QvdBaseInfo::maxVersionOrIdent; }

// False for objects that are not under any dataset. Datasets made by QvdCreate are writable.
bool inWritableDataset(QvdObject o) {
  QvdObject dataset = QvdObjects::ancestor(o, 'D');
  return dataset != nullptr && dataset->writable;
}

// The key flag the dictionary's layout gives attribute in table; false when it has none.
bool layoutKey(QvdObject table, int attribute) {
  // table->parent is the dataset, so the layout is looked up by the dataset's type. The table is
  // then matched by both type and domain.
  QvdDictionary* dictionary = QvdClient::instance().dictionary();
  QvdDatasetLayout const* layout = dictionary->findLayout(table->parent->type);
  if (layout == nullptr) return false;
  for (QvdLayoutTable const& t : layout->tables)
    if (t.type == table->type && t.domain == table->domain)
      for (QvdLayoutArray const& a : t.arrays)
        if (a.attribute == attribute) return a.key;
  return false;
}

// The project is mandatory, the ident must be at most 15 characters, and only project, ident and
// name are allowed.
QvdObject createSession(QvdObject root, QvdResourceList const& r) {
  QvdResourceList::Pair const* project = r.find(QvdNproject);
  if (project == nullptr || project->text() == nullptr) {
    QvdLog::write(QvdLog::error, "%%E resource QvdNproject is mandatory at creation of Session object");
    return nullptr;
  }
  QvdResourceList::Pair const* ident = r.find(QvdNident);
  if (ident != nullptr && tooLong(ident->text())) {
    QvdLog::write(QvdLog::plain, "ERROR : Version - Ident are limited to 15 characters");
    return nullptr;
  }
  for (QvdResourceList::Pair const& p : r.pairs)
    if (p.id != QvdNproject && p.id != QvdNident && p.id != QvdNname) {
      notAvailable(p, root, "is not valid at creation of a child of the");
      return nullptr;
    }
  // The object is made only after every check, so a refused call leaves no half-built session
  // behind.
  QvdObject session = QvdObjects::make('S', root);
  session->project = project->text();
  QvdResourceList::Pair const* name = r.find(QvdNname);
  // Without a name, the session is named after its project.
  session->name = name != nullptr && name->text() != nullptr ? name->text() : session->project;
  if (ident != nullptr && ident->text() != nullptr) session->ident = ident->text();
  return session;
}

// Checks run in this order: unknown resources, then text lengths, then mandatory resources, then
// the dictionary type. A call fails at the first check it does not pass.
QvdObject createDataset(QvdObject session, QvdResourceList const& r) {
  QvdResourceList::Pair const* type = r.find(QvdNtype);
  QvdResourceList::Pair const* version = r.find(QvdNversion);
  QvdResourceList::Pair const* ident = r.find(QvdNident);
  QvdResourceList::Pair const* domain = r.find(QvdNdomain);
  for (QvdResourceList::Pair const& p : r.pairs)
    if (p.id != QvdNtype && p.id != QvdNversion && p.id != QvdNident && p.id != QvdNdomain) {
      notAvailable(p, session, "is not valid at creation of a child of the");
      return nullptr;
    }
  if ((version != nullptr && tooLong(version->text())) || (ident != nullptr && tooLong(ident->text()))) {
    QvdLog::write(QvdLog::plain, "ERROR : Version - Ident are limited to 15 characters");
    return nullptr;
  }
  // Only the first missing resource is reported, in the order type, version, ident.
  char const* missing = type == nullptr                                   ? "QvdNtype"
                        : version == nullptr || version->text() == nullptr ? "QvdNversion"
                        : ident == nullptr || ident->text() == nullptr     ? "QvdNident"
                                                                           : nullptr;
  if (missing != nullptr) {
    QvdLog::write(QvdLog::error, "%%E resource %s is mandatory at creation of Dataset object", missing);
    return nullptr;
  }
  if (QvdClient::instance().dictionary()->findType(type->number) == nullptr) {
    QvdLog::write(QvdLog::error, "%%E The type %s is unknown in the dictionnary", qvd::codeText(type->number).c_str());
    return nullptr;
  }
  // A missing domain becomes 0.
  QvdObject dataset =
      QvdDatasetOps::makeDataset(session, type->number, domain != nullptr ? domain->number : 0, version->text(),
                                 ident->text());
  // Datasets created here are writable. inWritableDataset checks this flag before table lengths
  // may change.
  dataset->writable = true;
  return dataset;
}

// Only type, domain, name, ident and length are accepted. The type must be in the dictionary and
// the length must not be negative.
QvdObject createTable(QvdObject dataset, QvdResourceList const& r) {
  QvdResourceList::Pair const* type = r.find(QvdNtype);
  QvdResourceList::Pair const* ident = r.find(QvdNident);
  QvdResourceList::Pair const* length = r.find(QvdNlength);
  for (QvdResourceList::Pair const& p : r.pairs)
    if (p.id != QvdNtype && p.id != QvdNdomain && p.id != QvdNname && p.id != QvdNident && p.id != QvdNlength) {
      notAvailable(p, dataset, "is not valid at creation of a child of the");
      return nullptr;
    }
  if (type == nullptr) {
    QvdLog::write(QvdLog::error, "%%E resource QvdNtype is mandatory at creation of Table object");
    return nullptr;
  }
  if (QvdClient::instance().dictionary()->findType(type->number) == nullptr) {
    QvdLog::write(QvdLog::error, "%%E The type %s is unknown in the dictionnary", qvd::codeText(type->number).c_str());
    return nullptr;
  }
  if (ident != nullptr && tooLong(ident->text())) {
    QvdLog::write(QvdLog::plain, "ERROR : Version - Ident are limited to 15 characters");
    return nullptr;
  }
  if (length != nullptr && length->number < 0) {
    QvdLog::write(QvdLog::error, "%%E resource QvdNlength cannot be %d", length->number);
    return nullptr;
  }
  QvdObject table = QvdObjects::make('T', dataset);
  table->type = type->number;
  QvdResourceList::Pair const* domain = r.find(QvdNdomain);
  table->domain = domain != nullptr ? domain->number : 0;
  QvdResourceList::Pair const* name = r.find(QvdNname);
  // Defaults: the name becomes the type's code text, and the ident becomes the dataset's ident.
  table->name = name != nullptr && name->text() != nullptr ? name->text() : qvd::codeText(table->type);
  table->ident = ident != nullptr && ident->text() != nullptr ? ident->text() : dataset->ident;
  table->length = length != nullptr ? length->number : 0;
  // The new table is recorded as changed from the start.
  QvdTableOps::markModified(table);
  return table;
}

// The attribute's key flag comes from the dictionary layout and not from the caller. A format is
// accepted only when the dictionary gives it a positive width.
QvdObject createAttribute(QvdObject table, QvdResourceList const& r) {
  QvdResourceList::Pair const* type = r.find(QvdNtype);
  for (QvdResourceList::Pair const& p : r.pairs)
    if (p.id != QvdNtype && p.id != QvdNname && p.id != QvdNfmt && p.id != QvdNvalues) {
      notAvailable(p, table, "is not valid at creation of a child of the");
      return nullptr;
    }
  if (type == nullptr) {
    QvdLog::write(QvdLog::error, "%%E resource QvdNtype is mandatory at creation of Array object");
    return nullptr;
  }
  QvdResourceList::Pair const* format = r.find(QvdNfmt);
  if (format != nullptr && QvdClient::instance().dictionary()->formatWidth(format->number) <= 0) {
    QvdLog::write(QvdLog::error, "%%E The format %s is unknown in the dictionnary",
                  qvd::codeText(format->number).c_str());
    return nullptr;
  }
  // A null result means the dictionary does not know the attribute code.
  QvdObject object = QvdTableOps::addAttribute(table, type->number, layoutKey(table, type->number));
  if (object == nullptr) {
    QvdLog::write(QvdLog::error, "%%E The attribute %s is unknown in the dictionnary",
                  qvd::codeText(type->number).c_str());
    return nullptr;
  }
  QvdResourceList::Pair const* name = r.find(QvdNname);
  if (name != nullptr && name->text() != nullptr) object->name = name->text();
  // addAttribute may return an object of another class. Only an 'A' object takes a format and
  // values.
  if (object->objectClass->id == 'A') {
    if (format != nullptr) object->format = format->number;
    QvdResourceList::Pair const* values = r.find(QvdNvalues);
    if (values != nullptr) object->values = values->pointer;
  }
  QvdTableOps::markModified(table);
  return object;
}

// Returns 0, or the status from the log line that refuses the pair.
int setResource(QvdObject o, QvdResourceList::Pair const& pair) {
  char const c = QvdObjects::idOf(o);
  // A name may be set on any object; an ident only on a session. Other idents fall through to the
  // refusal at the end.
  if (pair.id == QvdNname || (pair.id == QvdNident && c == 'S')) {
    if (pair.text() == nullptr) return notAvailable(pair, o, "needs a text on the");
    if (pair.id == QvdNident) {
      if (tooLong(pair.text()))
        return QvdLog::write(QvdLog::plain, "ERROR : Version - Ident are limited to 15 characters");
      o->ident = pair.text();
      return 0;
    }
    o->name = pair.text();
    // Renaming a table, or something inside one, in a writable dataset marks that table as
    // changed.
    if ((c == 'T' || c == 'A' || c == 'P') && inWritableDataset(o))
      QvdTableOps::markModified(c == 'T' ? o : o->parent);
    return 0;
  }
  if (pair.id == QvdNfmt && c == 'A') {
    int const width = QvdClient::instance().dictionary()->formatWidth(pair.number);
    // A format the dictionary gives no width is refused, and so is the parameter-set format.
    if (width <= 0 || pair.number == qvd::formatPAR)
      return QvdLog::write(QvdLog::error, "%%E The format %s is unknown in the dictionnary",
                           qvd::codeText(pair.number).c_str());
    o->format = pair.number;
    return 0;
  }
  if (pair.id == QvdNvalues && c == 'A') {
    o->values = pair.pointer;
    return 0;
  }
  // A length may be set only on a table of a writable dataset and must not be negative. The table
  // is resized, then marked as changed.
  if (pair.id == QvdNlength && c == 'T') {
    if (!inWritableDataset(o))
      return QvdLog::write(QvdLog::error, "%%E Table %s is open for reading only", o->name.c_str());
    if (pair.number < 0) return QvdLog::write(QvdLog::error, "%%E resource QvdNlength cannot be %d", pair.number);
    QvdTableOps::resize(o, pair.number);
    QvdTableOps::markModified(o);
    return 0;
  }
  // Every other pair, such as QvdNtype, QvdNversion or QvdNdomain, cannot be set.
  return notAvailable(pair, o, "cannot be set on the");
}

// QvdRead and QvdWrite: the class's slot, or -1 after a log line.
int transfer(QvdObject object, int n, int (*_QvdClassRec::*slot)(QvdObject, int), char const* call, char const* done) {
  if (!QvdObjects::check(object, call)) return -1;
  if (object->objectClass->*slot == nullptr) {
    QvdLog::write(QvdLog::error, "%%E %s : the %s object %s cannot be %s", call, object->objectClass->name,
                  object->name.c_str(), done);
    return -1;
  }
  // The slot runs under guarded, so an exception it throws gives -1.
  return guarded(call, -1, [&] { return (object->objectClass->*slot)(object, n); });
}

// Whether object is a live dataset; else a log line (code 8).
bool isDataset(QvdObject object, char const* call) {
  if (!QvdObjects::check(object, call)) return false;
  if (QvdObjects::idOf(object) == 'D') return true;
  QvdLog::write(QvdLog::error, "%%E %s : %s is not a dataset", call, object->name.c_str());
  return false;
}

// The parameter calls' check: 0 for a live dataset, else the status (8 not an object, 1 another object).
int parameterArgument(QvdObject object, char const* call) {
  // QvdLog::error is returned unlogged here because check() writes its own line.
  if (!QvdObjects::check(object, call)) return QvdLog::error;
  if (QvdObjects::idOf(object) != 'D') return QvdLog::write(QvdLog::plain, "Arguement must be a dataset.");
  return 0;
}

// Job mode needs both JOBN and STEP to be set in the environment.
bool jobMode() { return std::getenv("JOBN") != nullptr && std::getenv("STEP") != nullptr; }

bool needsRoot(char const* call) {
  // A null qvdRoot means QvdInit has not run, as the log line says.
  if (qvdRoot != nullptr) return true;
  QvdLog::write(QvdLog::error, "%%E %s : QvdInit() has not been called", call);
  return false;
}

}  // namespace

extern "C" {

int QvdInit(void) {
  // A throwing init gives 1.
  return guarded("QvdInit", 1, [] { return QvdClient::instance().init(); });
}

// Not guarded, unlike QvdInit.
int QvdExit(void) { return QvdClient::instance().exit(); }

int QvdListProjectSite(int mode, char const* pattern, int* count, char*** names) {
  return guarded("QvdListProjectSite", int(QvdLog::error),
                 [&] { return QvdDatasetOps::listProjects(mode, pattern, count, names); });
}

QvdObject QvdCreate(QvdObject parent, ...) {
  va_list arguments;
  va_start(arguments, parent);
  // The variable arguments are read once into resources before va_end; all later work uses that
  // list.
  QvdResourceList const resources(arguments, false);
  va_end(arguments);
  // Validation runs outside guarded, so its log lines come first and nothing is created.
  if (!accepted(resources, parent, "QvdCreate")) return nullptr;
  return guarded("QvdCreate", QvdObject(nullptr), [&]() -> QvdObject {
    // The parent's class letter chooses what kind of child is made; any other class cannot have
    // children.
    switch (QvdObjects::idOf(parent)) {
      case 'R': return createSession(parent, resources);
      case 'S': return createDataset(parent, resources);
      case 'D': return createTable(parent, resources);
      case 'T': return createAttribute(parent, resources);
      default:
        QvdLog::write(QvdLog::error, "%%E QvdCreate : no object can be made under the %s object %s",
                      parent->objectClass->name, parent->name.c_str());
        return nullptr;
    }
  });
}

QvdObject QvdOpen(QvdObject session, ...) {
  va_list arguments;
  va_start(arguments, session);
  QvdResourceList const resources(arguments, false);
  va_end(arguments);
  if (!accepted(resources, session, "QvdOpen")) return nullptr;
  // The resources are passed on unchecked; QvdDatasetOps::open judges them.
  return guarded("QvdOpen", QvdObject(nullptr), [&] { return QvdDatasetOps::open(session, resources); });
}

QvdObject QvdFind(QvdObject parent, ...) {
  va_list arguments;
  va_start(arguments, parent);
  QvdResourceList const resources(arguments, false);
  va_end(arguments);
  if (!accepted(resources, parent, "QvdFind")) return nullptr;
  char const c = QvdObjects::idOf(parent);
  // Only these classes have children to search.
  if (c != 'R' && c != 'S' && c != 'D' && c != 'T') {
    QvdLog::write(QvdLog::error, "%%E QvdFind : the %s object %s has no children", parent->objectClass->name,
                  parent->name.c_str());
    return nullptr;
  }
  // Returns the first match in sibling order, or null when none matches.
  for (QvdObject child = parent->firstChild; child != nullptr; child = child->nextSibling)
    if (matches(child, resources)) return child;
  return nullptr;
}

int QvdGet(QvdObject object, ...) {
  va_list arguments;
  va_start(arguments, object);
  // Only QvdGet passes true, because each of its pairs carries the address to fill.
  QvdResourceList const resources(arguments, true);
  va_end(arguments);
  if (!accepted(resources, object, "QvdGet")) return QvdLog::error;
  for (QvdResourceList::Pair const& pair : resources.pairs) {
    // Pairs before a failing one have already been written.
    if (pair.pointer == nullptr) return notAvailable(pair, object, "has no address in QvdGet on the");
    Value const v = valueOf(object, pair.id);
    switch (v.kind) {
      case Value::number: *static_cast<int*>(pair.pointer) = v.n; break;
      // Hands out a pointer into the object's own string. It stays valid only while the object
      // lives and that text is not set again.
      case Value::text: *static_cast<char const**>(pair.pointer) = v.s->c_str(); break;
      case Value::pointer: *static_cast<void**>(pair.pointer) = v.p; break;
      default: return notAvailable(pair, object, "is not available on the");
    }
  }
  return 0;
}

int QvdSet(QvdObject object, ...) {
  va_list arguments;
  va_start(arguments, object);
  QvdResourceList const resources(arguments, false);
  va_end(arguments);
  if (!accepted(resources, object, "QvdSet")) return QvdLog::error;
  // Stops at the first failing pair; pairs set before it stay set.
  return guarded("QvdSet", int(QvdLog::error), [&] {
    for (QvdResourceList::Pair const& pair : resources.pairs) {
      int const status = setResource(object, pair);
      if (status != 0) return status;
    }
    return 0;
  });
}

// A negative result means the object was not live, its class cannot be read, or the read threw.
int QvdRead(QvdObject object, int n) { return transfer(object, n, &_QvdClassRec::read, "QvdRead", "read"); }

int QvdWrite(QvdObject object, int n) { return transfer(object, n, &_QvdClassRec::write, "QvdWrite", "written"); }

int QvdReplace(QvdObject dataset) {
  // Objects that are not datasets give qvdErrorNo after isDataset's log line.
  if (!isDataset(dataset, "QvdReplace")) return qvdErrorNo;
  // The work is done by the dataset class's replace function.
  return guarded("QvdReplace", int(QvdLog::error), [&] { return dataset->objectClass->replace(dataset); });
}

int QvdDelete(QvdObject dataset) {
  if (!isDataset(dataset, "QvdDelete")) return qvdErrorNo;
  return guarded("QvdDelete", int(QvdLog::error), [&] { return dataset->objectClass->remove(dataset); });
}

int QvdClose(QvdObject object) {
  if (!QvdObjects::check(object, "QvdClose")) return QvdLog::error;
  // Classes without a close function are refused, as the log text says.
  if (object->objectClass->close == nullptr)
    return QvdLog::write(QvdLog::error, "%%E QvdClose : %s is neither a dataset nor a table", object->name.c_str());
  // In job mode each close is logged at the info level.
  if (jobMode()) QvdLog::write(QvdLog::info, "Closing %s", object->name.c_str());
  return object->objectClass->close(object);
}

int QvdRemove(QvdObject object) {
  if (!QvdObjects::check(object, "QvdRemove")) return QvdLog::error;
  char const c = QvdObjects::idOf(object);
  if (c == 'R') return QvdLog::write(QvdLog::error, "%%E QvdRemove : the root is removed by QvdExit() only");
  // The table is marked before destroy, while the parent link still exists.
  if ((c == 'T' || c == 'A' || c == 'P') && inWritableDataset(object))
    QvdTableOps::markModified(c == 'T' ? object : object->parent);
  // The client drops its reference before the object is freed.
  QvdClient::instance().forget(object);
  QvdObjects::destroy(object);
  return 0;
}

QvdObject QvdDup(QvdObject table, char const* ident, char const* name) {
  if (!QvdObjects::check(table, "QvdDup")) return nullptr;
  if (QvdObjects::idOf(table) != 'T') {
    QvdLog::write(QvdLog::error, "%%E QvdDup : %s is not a table", table->name.c_str());
    return nullptr;
  }
  return guarded("QvdDup", QvdObject(nullptr), [&] { return QvdTableOps::dup(table, ident, name); });
}

QvdObject QvdFirst(QvdObject object) {
  if (!QvdObjects::check(object, "QvdFirst")) return nullptr;
  char const c = QvdObjects::idOf(object);
  // Attributes and 'P' objects have no children.
  return c == 'A' || c == 'P' ? nullptr : object->firstChild;
}

QvdObject QvdNext(QvdObject object) {
  if (!QvdObjects::check(object, "QvdNext")) return nullptr;
  return object->nextSibling;
}

char* QvdName(QvdObject object) {
  if (!QvdObjects::check(object, "QvdName")) return nullptr;
  // Returns a writable pointer into the object's name. It stays valid until the name is set again
  // or the object is removed.
  return object->name.data();
}

int QvdType(QvdObject object) {
  if (!QvdObjects::check(object, "QvdType")) return QvdLog::error;
  char const c = QvdObjects::idOf(object);
  // Only datasets, tables and attributes report a type here.
  if (c == 'D' || c == 'T' || c == 'A') return object->type;
  return QvdLog::write(QvdLog::error, "%%E QvdType : the %s object %s has no type", object->objectClass->name,
                       object->name.c_str());
}

int QvdIsKey(QvdObject array) {
  if (!QvdObjects::check(array, "QvdIsKey")) return QvdLog::error;
  if (QvdObjects::idOf(array) != 'A')
    return QvdLog::write(QvdLog::error, "%%E QvdIsKey : %s is not an array", array->name.c_str());
  return array->key ? 1 : 0;
}

int _QvdSetSession(QvdObject session) {
  if (!QvdObjects::check(session, "_QvdSetSession")) return QvdLog::error;
  if (QvdObjects::idOf(session) != 'S')
    return QvdLog::write(QvdLog::error, "%%E _QvdSetSession : %s is not a session", session->name.c_str());
  // Sets the client-wide current session.
  qvdSession = session;
  return 0;
}

int GetParamSGD(QvdObject dataset, double* xor_, double* yor, double* azx, double* azy, float* dx, float* dy,
                int* finl, int* linl, int* fcrl, int* lcrl) {
  if (int const refused = parameterArgument(dataset, "GetParamSGD")) return refused;
  // The order follows the parameters and is the one getSGD reads. Unlike setSGD, this call is not
  // guarded.
  void* const outputs[10] = {xor_, yor, azx, azy, dx, dy, finl, linl, fcrl, lcrl};
  return QvdTableOps::getSGD(dataset, outputs);
}

int SetParamSGD(QvdObject dataset, double* xor_, double* yor, double* azx, double* azy, float* dx, float* dy,
                int* finl, int* linl, int* fcrl, int* lcrl) {
  if (int const refused = parameterArgument(dataset, "SetParamSGD")) return refused;
  void const* const inputs[10] = {xor_, yor, azx, azy, dx, dy, finl, linl, fcrl, lcrl};
  return guarded("SetParamSGD", int(QvdLog::error), [&] { return QvdTableOps::setSGD(dataset, inputs); });
}

int GetParamSEIS(QvdObject dataset, int* nt, double* sze, char* status, char* site) {
  if (int const refused = parameterArgument(dataset, "GetParamSEIS")) return refused;
  return QvdTableOps::getSEIS(dataset, nt, sze, status, site);
}

int QvdDtTyp(char const* name) {
  QvdDictionary* dictionary = QvdClient::instance().dictionary();
  // dictionaryKey takes true for type names and false for domain and attribute names. The result
  // is 0 when there is no dictionary or the name is unknown.
  int const code = qvd::dictionaryKey(name, true);
  return dictionary != nullptr && dictionary->findType(code) != nullptr ? code : 0;
}

int QvdDtDom(char const* name) {
  QvdDictionary* dictionary = QvdClient::instance().dictionary();
  int const code = qvd::dictionaryKey(name, false);
  return dictionary != nullptr && dictionary->findDomain(code) != nullptr ? code : 0;
}

int QvdDtAtt(char const* name) {
  QvdDictionary* dictionary = QvdClient::instance().dictionary();
  int const code = qvd::dictionaryKey(name, false);
  return dictionary != nullptr && dictionary->findAttribute(code) != nullptr ? code : 0;
}

char* QvdDtAttName2Code(char const* name) {
  QvdDictionary* dictionary = QvdClient::instance().dictionary();
  QvdDictAttribute* attribute = dictionary == nullptr ? nullptr : dictionary->findAttributeByName(name);
  // Returns the dictionary's own code buffer, or null when the name is unknown or there is no
  // dictionary.
  return attribute == nullptr ? nullptr : attribute->code;
}

QvdDictionary* _QvdDtDict(void) { return QvdClient::instance().dictionary(); }

int QvdBaseGetInfoBuf(char const* type, char const* version, char const* ident, char** buffer, int* length) {
  // Refused before any work when QvdInit has not run.
  if (!needsRoot("QvdBaseGetInfoBuf")) return QvdLog::error;
  return guarded("QvdBaseGetInfoBuf", int(QvdLog::error),
                 [&] { return QvdDatasetOps::baseInformation(type, version, ident, buffer, length); });
}

}  // extern "C"
