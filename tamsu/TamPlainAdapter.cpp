/*
 * Maps any Qvd table onto one attribute per array, finding the table by the store's own type and
 * domain. open turns type and domain into class and subclass, and doInit builds and sizes the
 * attributes. doLoad binds every array and fetches all rows in one QvdRead, turning character
 * fields into texts afterwards. doWriteAll binds each attribute to the array of its dictionary
 * code and writes as many rows as the first attribute holds.
 */
#include "tamsu/TamPlainAdapter.h"

#include <cstring>
#include <vector>

#include "qvd/Qvd.h"
#include "qvd/QvdFormat.h"
#include "tamsu/TamBuildAttribute.h"
#include "tamsu/TamClassNamesTranslator.h"
#include "tamsu/TamQvd.h"
#include "utility/Message.h"

TamPlainAdapter::TamPlainAdapter(TamProject& project)
    : TamAdapterBase(project), myClass(new hLCString()), mySubClass(new hLCString()) {}

TamPlainAdapter::~TamPlainAdapter() {
  delete myClass;
  delete mySubClass;
}

void TamPlainAdapter::open(hLCString const& name) {
  // The name details are read only after the base open has run.
  TamAdapterBase::open(name);
  NameDetails const& details = getNameDetails();
  TamClassNamesTranslator::convertTamToKelvoH(hUCString(details.type), hUCString(details.domain), *myClass,
                                              *mySubClass);
}

hLCString const& TamPlainAdapter::getClass() const { return *myClass; }

hLCString const& TamPlainAdapter::getSubClass() const { return *mySubClass; }

QvdObject TamPlainAdapter::myTable(char const* origin, char const* text) {
  NameDetails const& details = getNameDetails();
  QvdObject table =
      TamQvd::findTable(myDataset, QvdDtTyp(details.type.c_str()), QvdDtDom(details.domain.c_str()));
  // The text receives the store name and the Qvd error string; a text with a single %s shows only
  // the name.
  if (table == nullptr) Message::fatal(origin, 0, text, myStoreName().c_str(), qvdErrorString);
  return table;
}

void TamPlainAdapter::doInit(KeyList& keys, std::list<Attribute>& attributes, PropertyI&) {
  QvdObject table = myTable("TamPlainAdaptor::doInit", "The table doesn't exist for %s.\n");
  int n = 0;
  TamQvd::getLength(table, n);
  for (QvdObject array = QvdFirst(table); array != nullptr; array = QvdNext(array)) {
    attributes.push_back(TamBuildAttribute::buildHeskAttribute(array));
    // A negative n sizes the attributes to zero rows.
    attributes.back().resize(static_cast<unsigned int>(n > 0 ? n : 0), nullptr, nullptr, nullptr);
    // Only arrays the table marks as keys become keys, in array order.
    if (QvdIsKey(array)) keys.addKey(attributes.back());
  }
}

void TamPlainAdapter::doLoad(KeyList&, std::list<Attribute>& attributes, PropertyI&) {
  char const* const origin = "TamPlainAdaptor::doLoad";
  QvdObject table = myTable(origin, "The table doesn't exist for %s.\n");
  int n = 0;
  // Unlike in doInit, a failed length query or a negative count is fatal here.
  if (!TamQvd::getLength(table, n) || n < 0) Message::fatal(origin, 0, "Error reading table. %s", qvdErrorString);
  for (Attribute& a : attributes) a.resize(static_cast<unsigned int>(n), nullptr, nullptr, nullptr);
  // A table without rows loads as empty: there is nothing to read.
  if (n == 0) return;

  // Character arrays are read into fields of their own width and turned
  // into text afterwards; numbers go straight into the attributes.
  struct Text {
    Attribute* attribute;
    int width;
    std::vector<char> fields;
  };
  std::list<Text> texts;
  auto a = attributes.begin();
  // The k-th array goes to the k-th attribute; the loop stops at whichever list ends first.
  for (QvdObject array = QvdFirst(table); array != nullptr && a != attributes.end(); array = QvdNext(array), ++a) {
    int const format = TamQvd::storedFormat(array);
    if (a->getDataType() == hSTRING) {
      int const width = TamQvd::storedWidth(array);
      // For example, three rows of an 8-wide field take 24 bytes; a width of zero or less gives an
      // empty buffer.
      texts.push_back({&*a, width, std::vector<char>(static_cast<std::size_t>(n) * std::size_t(width > 0 ? width : 0))});
      TamQvd::bind(array, format, texts.back().fields.data());
    } else {
      TamQvd::bind(array, format, a->getPointer(1));
    }
  }
  // One read fills every bound buffer; getting fewer rows than n is fatal.
  if (QvdRead(table, n) != n) Message::fatal(origin, 0, "Error reading table. %s", qvdErrorString);
  for (Text const& t : texts)
    for (int i = 0; i < n; ++i) {
      char const* field = t.fields.data() + std::size_t(i) * std::size_t(t.width);
      // strnlen stops at the width, so a field filling all 8 characters is kept whole; otherwise
      // the text ends at the first NUL.
      std::size_t const length = strnlen(field, std::size_t(t.width));
      t.attribute->setString(static_cast<unsigned int>(i + 1), hString(std::string(field, length).c_str()));
    }
}

void TamPlainAdapter::doWriteAll(std::list<Attribute> const& attributes, PropertyI const&) {
  char const* const origin = "TamPlainAdapter::writeAll";
  QvdObject table = myTable(origin, "Error finding table for %s:%s");
  if (attributes.empty()) Message::fatal(origin, 0, "Store %s has no attributes to write.", myStoreName().c_str());
  // For example, attributes of 2 and 1 instances give n = 2, and the second is refused; instances
  // beyond n are not written.
  unsigned int const n = attributes.front().getNInstances();
  for (Attribute const& a : attributes) {
    QvdObject array = TamQvd::findArray(table, TamBuildAttribute::getCode(hString(a.getName())));
    if (array == nullptr) Message::fatal(origin, 0, "no Qvd array for attribute %s", a.getName().c_str());
    int const format = TamBuildAttribute::getFormat(a.getDataType());
    // The client reads n values from every bound attribute.
    if (a.getNInstances() < n)
      Message::fatal(origin, 0, "Attribute %s holds %u instances, fewer than the %u rows written.",
                     a.getName().c_str(), a.getNInstances(), n);
    TamQvd::bind(array, format, const_cast<void*>(a.getPointer(1)));
  }
  myWrite(table, static_cast<int>(n));
}
