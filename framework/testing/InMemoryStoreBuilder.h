#ifndef FRAMEWORK_TESTING_INMEMORYSTOREBUILDER_H
#define FRAMEWORK_TESTING_INMEMORYSTOREBUILDER_H

// For tests of store decorators and other readers of stores: builds an
// in-memory store, open and writable, holding typed attributes and keys with
// their values, in one expression:
//   hHandle<Store> store = InMemoryStoreBuilder("lines")
//                              .key("LINE", hINT32, {1, 1, 2})
//                              .attribute("OFFSET", hFLOAT32, {10, 20, 30})
//                              .build();
// Keys are keys of the store in the order given; every attribute of one
// attribute set holds the same number of instances (the first attribute's,
// or instances()). attributeSet starts a further set, filled by the calls
// after it; the store built has its prime set active. A builder can build
// any number of stores, each with its own copy of the values.
//
// A description the builder cannot use (unequal instance counts, a name
// given twice in one set) throws std::invalid_argument; the store's own
// refusals are its fatal reports.

#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/InMemoryStore.h"
#include "framework/Project.h"
#include "model/Attribute.h"
#include "model/KeyList.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"

class InMemoryStoreBuilder {
 public:
  explicit InMemoryStoreBuilder(char const* name = "memory", char const* className = "seismic",
                                char const* subClass = "3d")
      : myName(name), myClass(className), mySubClass(subClass) {
    mySets.emplace_back();
  }

  // A key of length 1 with one value an instance, converted to type
  // (integers truncated toward zero).
  InMemoryStoreBuilder& key(char const* name, DataType type, std::vector<double> const& values) {
    Attribute a(name, "", type, 1, 0.0, 0.0);
    return add(withNumbers(a, values), true);
  }
  // An attribute of length 1 with one value an instance.
  InMemoryStoreBuilder& attribute(char const* name, DataType type, std::vector<double> const& values) {
    Attribute a(name, "", type, 1, 0.0, 0.0);
    return add(withNumbers(a, values), false);
  }
  // An attribute of length values an instance over a time axis (a trace when
  // the sample rate is above 0); values holds them instance after instance.
  InMemoryStoreBuilder& samples(char const* name, DataType type, int length, double sampleRate, double firstTime,
                                std::vector<double> const& values) {
    Attribute a(name, "", type, length, sampleRate, firstTime);
    return add(withNumbers(a, values), false);
  }
  // A text attribute (hSTRING) of length 1.
  InMemoryStoreBuilder& texts(char const* name, std::vector<std::string> const& values) {
    Attribute a(name, "", hSTRING, 1, 0.0, 0.0);
    a.resize(static_cast<unsigned int>(values.size()), nullptr, nullptr, nullptr);
    for (unsigned int i = 0; i < values.size(); ++i) a.setString(i + 1, hString(values[i].c_str()));
    return add(a, false);
  }
  // A copy of an attribute as it stands, description and values, any type
  // and length; as a key or not.
  InMemoryStoreBuilder& attribute(Attribute const& withValues) { return add(withValues, false); }
  InMemoryStoreBuilder& key(Attribute const& withValues) { return add(withValues, true); }

  // The number of instances of the current set, for a set whose attributes
  // give none (a set without attributes, or before the first one).
  InMemoryStoreBuilder& instances(unsigned int n) {
    checkCount(n);
    mySets.back().count = n;
    return *this;
  }
  // Starts a further attribute set of that name.
  InMemoryStoreBuilder& attributeSet(char const* name) {
    mySets.emplace_back();
    mySets.back().name = name;
    return *this;
  }

  // A new open, writable store with the sets described, the prime set active.
  hHandle<Store> build() const {
    InMemoryStore* store = new InMemoryStore(hHandle<Project>());
    hHandle<Store> handle(store);
    bool prime = true;
    for (Set const& set : mySets) {
      KeyList keys;
      for (Column const& column : set.columns) {
        if (column.isKey) keys.addKey(column.values);
      }
      if (prime)
        store->create(hLCString(myName.c_str()), hLCString(myClass.c_str()), hLCString(mySubClass.c_str()), keys,
                      nullptr);
      else
        store->createAttributeSet(hLCString(set.name.c_str()), keys);
      fill(*store, set);
      prime = false;
    }
    if (mySets.size() > 1) store->updateAttributeSet(hLCString());
    return handle;
  }

 private:
  struct Column {
    Column() = default;
    // A copy holds the values too (copying an Attribute copies only its
    // description), so that a copied builder builds the same stores.
    Column(Column const& other) : isKey(other.isKey) { values.copyData(other.values); }
    Column& operator=(Column const& other) {
      values.copyData(other.values);
      isKey = other.isKey;
      return *this;
    }

    Attribute values;
    bool isKey = false;
  };
  struct Set {
    std::string name;
    std::list<Column> columns;
    long long count = -1;
  };

  // Gives the description a its values, instance after instance; returns a.
  // (Attributes are not returned by value: a copy carries no values.)
  static Attribute& withNumbers(Attribute& a, std::vector<double> const& values) {
    int length = a.getLength();
    if (length < 1 || values.size() % static_cast<size_t>(length) != 0) {
      throw std::invalid_argument(std::string(a.getName().c_str()) + ": the values do not fill whole instances");
    }
    unsigned int n = static_cast<unsigned int>(values.size() / static_cast<size_t>(length));
    a.resize(n, nullptr, nullptr, nullptr);
    for (unsigned int i = 0; i < n; ++i) {
      for (int k = 0; k < length; ++k) setAt(a, i + 1, k, values[i * static_cast<size_t>(length) + k]);
    }
    return a;
  }

  // Sets value k (from 0) of an instance, converted to the attribute's type.
  static void setAt(Attribute& a, unsigned int instance, int k, double value) {
    switch (a.getDataType()) {
      case hINT16:
        a.getInt16Pointer(instance)[k] = static_cast<short>(value);
        break;
      case hINT32:
        a.getInt32Pointer(instance)[k] = static_cast<int>(value);
        break;
      case hINT64:
        a.getInt64Pointer(instance)[k] = static_cast<long long>(value);
        break;
      case hFLOAT32:
        a.getFloat32Pointer(instance)[k] = static_cast<float>(value);
        break;
      case hFLOAT64:
        a.getFloat64Pointer(instance)[k] = value;
        break;
      default:
        throw std::invalid_argument(std::string(a.getName().c_str()) + ": not a numeric type");
    }
  }

  InMemoryStoreBuilder& add(Attribute const& withValues, bool isKey) {
    Set& set = mySets.back();
    for (Column const& column : set.columns) {
      if (column.values == withValues) {
        throw std::invalid_argument(std::string(withValues.getName().c_str()) + " is given twice");
      }
    }
    checkCount(withValues.getNInstances());
    set.count = withValues.getNInstances();
    set.columns.emplace_back();
    set.columns.back().values.copyData(withValues);
    set.columns.back().isKey = isKey;
    return *this;
  }

  void checkCount(unsigned int n) const {
    Set const& set = mySets.back();
    if (set.count >= 0 && set.count != static_cast<long long>(n)) {
      throw std::invalid_argument("the attributes of one set hold " + std::to_string(set.count) + " and " +
                                  std::to_string(n) + " instances");
    }
  }

  static void fill(InMemoryStore& store, Set const& set) {
    unsigned int n = set.count > 0 ? static_cast<unsigned int>(set.count) : 0;
    if (n > 0) store.addInstances(n);
    for (Column const& column : set.columns) {
      if (!column.isKey) store.addAttribute(column.values);
      if (n > 0) store.write(column.values, 1, n);
    }
  }

  std::string myName;
  std::string myClass;
  std::string mySubClass;
  std::list<Set> mySets;
};

#endif
