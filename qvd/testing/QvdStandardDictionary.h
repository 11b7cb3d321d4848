#ifndef QVD_TESTING_QVDSTANDARDDICTIONARY_H
#define QVD_TESTING_QVDSTANDARDDICTIONARY_H

// Test support: the data dictionary that the fixtures write as
// "QvdDict.bin". It holds every dataset type the Tamsu adapters read, a
// plain test type with arrays of every format, and their layouts:
//
//   type  table   domain  arrays (* key)
//   SEIS  SEIS    2D      SEIS (parameters NT, SZE, SUS, SIT), CDP*
//   SEIS  SEIS    3D      SEIS, INL*, CRL*
//   HZ    HZ      2D      CDP*, TIME
//   HZ    HZ      3D      INL*, CRL*, TIME
//   VI    TV      2D      CDP*, TIME, VEL
//   VI    TV      3D      INL*, CRL*, TIME, VEL
//   MU    MU      2D      CDP*, OFF, MUT
//   MU    MU      3D      INL*, CRL*, OFF, MUT
//   SGD   SGD     -       SGD (parameters XOR, YOR, AZX, AZY, DX, DY, FINL, LINL, FCRL, LCRL)
//   FD    FD      3D      INL*, CRL*, FD
//   FD    FD      2D      CDP*, FD
//   TST   TST     2D      SP*, ELEV, DEPT, NAME, LBL, NOTE, DESC, COMM
//
// Formats: INT 4, FLT 4, DBL 8, PAR, CHAR 8, CH16 16, CH32 32, CH64 64,
// STR 80. Domains: 2D, 3D, TIME, DPTH. Attribute formats: CDP, INL, CRL,
// SP, NT, FINL, LINL, FCRL, LCRL INT; TIME, VEL, MUT, FD, ELEV, DX, DY FLT;
// OFF, DEPT, SZE, XOR, YOR, AZX, AZY DBL; NAME CHAR; LBL, SUS, SIT CH16;
// NOTE CH32; DESC CH64; COMM STR. Full names are capitalised words
// ("Shot Point", "Depth Below Datum").

#include <stdexcept>
#include <string>
#include <vector>

#include "qvd/QvdCode.h"
#include "qvd/QvdDictionary.h"

inline QvdDictionary qvdStandardDictionary() {
  QvdDictionary d;
  std::string why;
  auto check = [&why](bool ok) {
    if (!ok) throw std::logic_error("standard dictionary: " + why);
  };
  struct Format {
    char const* code;
    int width;
  };
  for (Format f : {Format{"INT", 4}, Format{"FLT", 4}, Format{"DBL", 8}, Format{"PAR", 0}, Format{"CHAR", 8},
                   Format{"CH16", 16}, Format{"CH32", 32}, Format{"CH64", 64}, Format{"STR", 80}})
    check(d.addFormat(f.code, f.width, why));
  struct Named {
    char const* code;
    char const* name;
  };
  for (Named t : {Named{"SEIS", "Seismic"}, Named{"HZ", "Horizon"}, Named{"VI", "Velocity"}, Named{"MU", "Mute"},
                  Named{"SGD", "Grid Definition"}, Named{"FD", "Map Data"}, Named{"TV", "Time Velocity"},
                  Named{"TST", "Test Table"}})
    check(d.addType(t.code, t.name, why));
  for (Named t : {Named{"2D", "Two Dimensions"}, Named{"3D", "Three Dimensions"}, Named{"TIME", "Time"},
                  Named{"DPTH", "Depth"}})
    check(d.addDomain(t.code, t.name, why));
  struct Attribute {
    char const* code;
    char const* format;
    char const* name;
  };
  for (Attribute a : {Attribute{"CDP", "INT", "Cdp"},
                      Attribute{"INL", "INT", "Inline"},
                      Attribute{"CRL", "INT", "Crossline"},
                      Attribute{"TIME", "FLT", "Time"},
                      Attribute{"VEL", "FLT", "Velocity"},
                      Attribute{"OFF", "DBL", "Offset"},
                      Attribute{"MUT", "FLT", "Mute Time"},
                      Attribute{"FD", "FLT", "Water Depth"},
                      Attribute{"SGD", "PAR", "Grid Definition"},
                      Attribute{"XOR", "DBL", "X Origin"},
                      Attribute{"YOR", "DBL", "Y Origin"},
                      Attribute{"AZX", "DBL", "Azimuth X"},
                      Attribute{"AZY", "DBL", "Azimuth Y"},
                      Attribute{"DX", "FLT", "Crossline Interval"},
                      Attribute{"DY", "FLT", "Inline Interval"},
                      Attribute{"FINL", "INT", "First Inline"},
                      Attribute{"LINL", "INT", "Last Inline"},
                      Attribute{"FCRL", "INT", "First Crossline"},
                      Attribute{"LCRL", "INT", "Last Crossline"},
                      Attribute{"SEIS", "PAR", "Seismic Parameters"},
                      Attribute{"NT", "INT", "Number Of Samples"},
                      Attribute{"SZE", "DBL", "Sample Interval"},
                      Attribute{"SUS", "CH16", "Status"},
                      Attribute{"SIT", "CH16", "Site"},
                      Attribute{"SP", "INT", "Shot Point"},
                      Attribute{"ELEV", "FLT", "Elevation"},
                      Attribute{"DEPT", "DBL", "Depth Below Datum"},
                      Attribute{"NAME", "CHAR", "Station Name"},
                      Attribute{"LBL", "CH16", "Label"},
                      Attribute{"NOTE", "CH32", "Note Text"},
                      Attribute{"DESC", "CH64", "Description"},
                      Attribute{"COMM", "STR", "Comment"}})
    check(d.addAttribute(a.code, a.format, a.name, why));

  using qvd::packCode;
  auto table = [](char const* type, char const* domain, std::vector<std::pair<char const*, bool>> arrays) {
    QvdLayoutTable t;
    t.type = packCode(type);
    t.domain = packCode(domain);
    for (auto const& [code, key] : arrays) t.arrays.push_back({packCode(code), key});
    return t;
  };
  auto layout = [](char const* type, std::vector<QvdLayoutTable> tables) {
    QvdDatasetLayout l;
    l.type = packCode(type);
    l.tables = std::move(tables);
    return l;
  };
  check(d.addLayout(layout("SEIS", {table("SEIS", "2D", {{"SEIS", false}, {"CDP", true}}),
                                    table("SEIS", "3D", {{"SEIS", false}, {"INL", true}, {"CRL", true}})}),
                    why));
  check(d.addLayout(layout("HZ", {table("HZ", "2D", {{"CDP", true}, {"TIME", false}}),
                                  table("HZ", "3D", {{"INL", true}, {"CRL", true}, {"TIME", false}})}),
                    why));
  check(d.addLayout(layout("VI", {table("TV", "2D", {{"CDP", true}, {"TIME", false}, {"VEL", false}}),
                                  table("TV", "3D", {{"INL", true}, {"CRL", true}, {"TIME", false}, {"VEL", false}})}),
                    why));
  check(d.addLayout(layout("MU", {table("MU", "2D", {{"CDP", true}, {"OFF", false}, {"MUT", false}}),
                                  table("MU", "3D", {{"INL", true}, {"CRL", true}, {"OFF", false}, {"MUT", false}})}),
                    why));
  check(d.addLayout(layout("SGD", {table("SGD", "", {{"SGD", false}})}), why));
  check(d.addLayout(layout("FD", {table("FD", "3D", {{"INL", true}, {"CRL", true}, {"FD", false}}),
                                  table("FD", "2D", {{"CDP", true}, {"FD", false}})}),
                    why));
  check(d.addLayout(layout("TST", {table("TST", "2D",
                                         {{"SP", true},
                                          {"ELEV", false},
                                          {"DEPT", false},
                                          {"NAME", false},
                                          {"LBL", false},
                                          {"NOTE", false},
                                          {"DESC", false},
                                          {"COMM", false}})}),
                    why));
  auto parameters = [](char const* set, std::vector<char const*> codes) {
    QvdParameterSetLayout p;
    p.classCode = packCode(set);
    for (char const* c : codes) p.parameters.push_back(packCode(c));
    return p;
  };
  check(d.addParameterSet(
      parameters("SGD", {"XOR", "YOR", "AZX", "AZY", "DX", "DY", "FINL", "LINL", "FCRL", "LCRL"}), why));
  check(d.addParameterSet(parameters("SEIS", {"NT", "SZE", "SUS", "SIT"}), why));
  return d;
}

#endif
