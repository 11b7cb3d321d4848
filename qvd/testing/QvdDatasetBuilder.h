#ifndef QVD_TESTING_QVDDATASETBUILDER_H
#define QVD_TESTING_QVDDATASETBUILDER_H

// Test support: builds stored datasets (QvdStoredDataset) for the server
// folders of a test, in the dictionary's formats: tables, columns of numbers
// or texts, parameter sets, and ready-made datasets of every kind the Tamsu
// adapters read (velocity, mute, horizon, grid, water depth, seismic, plain).
//
//   QvdDictionary dictionary = qvdStandardDictionary();
//   QvdStoredDataset d = QvdDatasetBuilder(dictionary, "TST", "v1", "alice")
//                            .table("TST", "2D")
//                            .column("SP", {1, 2, 3})
//                            .texts("NAME", {"a", "b", "c"})
//                            .dataset();

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "qvd/QvdCode.h"
#include "qvd/QvdDictionary.h"
#include "qvd/QvdFormat.h"
#include "qvd/QvdStoredDataset.h"

class QvdDatasetBuilder {
 public:
  QvdDatasetBuilder(QvdDictionary const& dictionary, std::string const& type, std::string const& version,
                    std::string const& ident)
      : myDictionary(dictionary) {
    myDataset.type = qvd::packCode(type);
    myDataset.version = version;
    myDataset.ident = ident;
  }

  // Starts a table (name: the type's text when empty; ident: the dataset's when empty).
  QvdDatasetBuilder& table(std::string const& type, std::string const& domain, std::string const& name = "",
                           std::string const& ident = "", std::int64_t date = 0) {
    QvdStoredTable t;
    t.type = qvd::packCode(type);
    t.domain = qvd::packCode(domain);
    t.name = name.empty() ? type : name;
    t.ident = ident.empty() ? myDataset.ident : ident;
    t.date = date;
    myDataset.tables.push_back(std::move(t));
    myHasRecords = false;
    return *this;
  }

  // A column of the current table in the attribute's dictionary format (a number format).
  QvdDatasetBuilder& column(std::string const& attribute, std::vector<double> const& values) {
    QvdStoredAttribute& a = myAdd(attribute, values.size());
    if (!QvdFormat(a.format, a.width).isNumber()) throw std::invalid_argument(attribute + " holds no numbers");
    std::string why;
    QvdFormat::store(QvdFormat::number(qvd::formatDBL), values.data(), QvdFormat(a.format, a.width), a.data.data(),
                     values.size(), why);
    return *this;
  }

  // A column of texts (a character format; each cut to the format's width).
  QvdDatasetBuilder& texts(std::string const& attribute, std::vector<std::string> const& values) {
    QvdStoredAttribute& a = myAdd(attribute, values.size());
    if (!QvdFormat(a.format, a.width).isCharacters()) throw std::invalid_argument(attribute + " holds no texts");
    for (std::size_t i = 0; i < values.size(); ++i)
      std::memcpy(a.data.data() + i * std::size_t(a.width), values[i].data(),
                  values[i].size() < std::size_t(a.width) ? values[i].size() : std::size_t(a.width));
    return *this;
  }

  // Sets the key flag of a column of the current table (the dictionary's layout gives the default).
  QvdDatasetBuilder& key(std::string const& attribute, bool isKey = true) {
    for (QvdStoredAttribute& a : myCurrent().attributes)
      if (a.code == qvd::packCode(attribute)) a.key = isKey;
    return *this;
  }

  // A parameter set of the current table with the numbers and texts given.
  QvdDatasetBuilder& parameters(std::string const& set, std::vector<std::pair<std::string, double>> const& numbers,
                                std::vector<std::pair<std::string, std::string>> const& texts = {}) {
    QvdDictAttribute const& holder = myAttribute(set);
    if (holder.format != qvd::formatPAR) throw std::invalid_argument(set + " is no parameter set");
    QvdStoredAttribute a;
    a.code = holder.value;
    a.format = holder.format;
    a.name = holder.name;
    a.key = myLayoutKey(a.code);
    for (auto const& [code, value] : numbers) {
      QvdStoredParameter& p = myParameter(a, code);
      std::string why;
      QvdFormat::store(QvdFormat::number(qvd::formatDBL), &value, QvdFormat(p.format, p.width), p.value.data(), 1,
                       why);
    }
    for (auto const& [code, text] : texts) {
      QvdStoredParameter& p = myParameter(a, code);
      std::memcpy(p.value.data(), text.data(), text.size() < std::size_t(p.width) ? text.size() : std::size_t(p.width));
    }
    myCurrent().attributes.push_back(std::move(a));
    return *this;
  }

  QvdStoredDataset const& dataset() const { return myDataset; }
  operator QvdStoredDataset const&() const { return myDataset; }

  // --- ready-made datasets -------------------------------------------------

  // One row of a velocity or mute function, or one horizon pick: the location
  // (a CDP in 2D, an inline and a crossline in 3D) and the values.
  struct Row {
    int first;        // CDP (2D) or inline (3D)
    int crossline;    // 3D only
    double a;         // velocity: time; mute: offset; pick: time; water depth: depth
    double b;         // velocity: velocity; mute: mute time
  };

  // A velocity dataset (type VI): one TV table of domain "2D" or "3D".
  static QvdStoredDataset velocity(QvdDictionary const& d, std::string const& version, std::string const& ident,
                                   std::string const& domain, std::vector<Row> const& rows) {
    QvdDatasetBuilder b(d, "VI", version, ident);
    b.table("TV", domain);
    b.myLocations(domain, rows);
    b.column("TIME", b.myValues(rows, &Row::a)).column("VEL", b.myValues(rows, &Row::b));
    return b.dataset();
  }

  // A mute dataset (type MU): one MU table of domain "2D" or "3D" (offset in a, mute time in b).
  static QvdStoredDataset mute(QvdDictionary const& d, std::string const& version, std::string const& ident,
                               std::string const& domain, std::vector<Row> const& rows) {
    QvdDatasetBuilder b(d, "MU", version, ident);
    b.table("MU", domain);
    b.myLocations(domain, rows);
    b.column("OFF", b.myValues(rows, &Row::a)).column("MUT", b.myValues(rows, &Row::b));
    return b.dataset();
  }

  // A horizon dataset (type HZ): one table of domain "2D" or "3D" per horizon, named after it, in the order given.
  static QvdStoredDataset horizons(QvdDictionary const& d, std::string const& version, std::string const& ident,
                                   std::string const& domain,
                                   std::vector<std::pair<std::string, std::vector<Row>>> const& picks) {
    QvdDatasetBuilder b(d, "HZ", version, ident);
    for (auto const& [name, rows] : picks) {
      b.table("HZ", domain, name);
      b.myLocations(domain, rows);
      b.column("TIME", b.myValues(rows, &Row::a));
    }
    return b.dataset();
  }

  // The ten values of a grid definition.
  struct Grid {
    double xOrigin, yOrigin, azimuthX, azimuthY;
    float dx, dy;
    int firstInline, lastInline, firstCrossline, lastCrossline;
  };

  // A grid dataset (type SGD): one SGD table holding the SGD parameter set.
  static QvdStoredDataset grid(QvdDictionary const& d, std::string const& version, std::string const& ident,
                               Grid const& g) {
    QvdDatasetBuilder b(d, "SGD", version, ident);
    b.table("SGD", "");
    b.parameters("SGD", {{"XOR", g.xOrigin},
                         {"YOR", g.yOrigin},
                         {"AZX", g.azimuthX},
                         {"AZY", g.azimuthY},
                         {"DX", double(g.dx)},
                         {"DY", double(g.dy)},
                         {"FINL", double(g.firstInline)},
                         {"LINL", double(g.lastInline)},
                         {"FCRL", double(g.firstCrossline)},
                         {"LCRL", double(g.lastCrossline)}});
    return b.dataset();
  }

  // A water-depth dataset (type FD): one FD table of domain "3D" (inline, crossline, depth in a).
  static QvdStoredDataset waterDepth(QvdDictionary const& d, std::string const& version, std::string const& ident,
                                     std::vector<Row> const& rows) {
    QvdDatasetBuilder b(d, "FD", version, ident);
    b.table("FD", "3D");
    b.myLocations("3D", rows);
    b.column("FD", b.myValues(rows, &Row::a));
    return b.dataset();
  }

  // A seismic dataset (type SEIS): one SEIS table of domain "2D" or "3D" with the SEIS parameters and its locations.
  static QvdStoredDataset seismic(QvdDictionary const& d, std::string const& version, std::string const& ident,
                                  std::string const& domain, int samples, double sampleInterval,
                                  std::string const& status, std::string const& site, std::vector<Row> const& rows) {
    QvdDatasetBuilder b(d, "SEIS", version, ident);
    b.table("SEIS", domain);
    b.parameters("SEIS", {{"NT", double(samples)}, {"SZE", sampleInterval}}, {{"SUS", status}, {"SIT", site}});
    b.myLocations(domain, rows);
    return b.dataset();
  }

 private:
  QvdStoredTable& myCurrent() {
    if (myDataset.tables.empty()) throw std::logic_error("no table started");
    return myDataset.tables.back();
  }

  QvdDictAttribute const& myAttribute(std::string const& code) const {
    QvdDictAttribute const* a = myDictionary.findAttribute(qvd::packCode(code));
    if (a == nullptr) throw std::invalid_argument("no attribute " + code + " in the dictionary");
    return *a;
  }

  bool myLayoutKey(int attribute) const {
    QvdDatasetLayout const* layout = myDictionary.findLayout(myDataset.type);
    QvdStoredTable const& t = myDataset.tables.back();
    if (layout != nullptr)
      for (QvdLayoutTable const& lt : layout->tables)
        if (lt.type == t.type && lt.domain == t.domain)
          for (QvdLayoutArray const& a : lt.arrays)
            if (a.attribute == attribute) return a.key;
    return false;
  }

  QvdStoredAttribute& myAdd(std::string const& code, std::size_t records) {
    QvdStoredTable& t = myCurrent();
    if (myHasRecords && records != t.records)
      throw std::invalid_argument("column " + code + " has another number of records");
    t.records = static_cast<std::uint32_t>(records);
    myHasRecords = true;
    QvdDictAttribute const& dictionaryAttribute = myAttribute(code);
    QvdStoredAttribute a;
    a.code = dictionaryAttribute.value;
    a.format = dictionaryAttribute.format;
    a.width = myDictionary.formatWidth(a.format);
    a.name = dictionaryAttribute.name;
    a.key = myLayoutKey(a.code);
    a.data.assign(records * std::size_t(a.width), 0);
    t.attributes.push_back(std::move(a));
    return t.attributes.back();
  }

  QvdStoredParameter& myParameter(QvdStoredAttribute& set, std::string const& code) {
    QvdDictAttribute const& a = myAttribute(code);
    QvdStoredParameter p;
    p.code = a.value;
    p.format = a.format;
    p.width = myDictionary.formatWidth(a.format);
    p.value.assign(std::size_t(p.width), 0);
    set.parameters.push_back(std::move(p));
    return set.parameters.back();
  }

  void myLocations(std::string const& domain, std::vector<Row> const& rows) {
    if (domain == "2D") {
      column("CDP", myValues(rows, &Row::first));
    } else {
      column("INL", myValues(rows, &Row::first));
      column("CRL", myValues(rows, &Row::crossline));
    }
  }

  template <class T>
  static std::vector<double> myValues(std::vector<Row> const& rows, T Row::*member) {
    std::vector<double> v;
    for (Row const& r : rows) v.push_back(static_cast<double>(r.*member));
    return v;
  }

  QvdDictionary const& myDictionary;
  QvdStoredDataset myDataset;
  bool myHasRecords = false;
};

#endif
