#ifndef TAMSU_TESTING_BASEINFOBUFFER_H
#define TAMSU_TESTING_BASEINFOBUFFER_H

// Test support: hand-made base-information buffers, field by field, for the
// reader of QvdBaseGetInfo. Each field is the text given, cut or padded
// with NUL bytes to its width (a text as long as the width leaves no NUL).
//
//   BaseInfoBuffer b;
//   b.dataset("SEIS", "rev2", "line12", "1").table("3D", "100", "line12", "0", "2").attribute("INL").attribute("CRL");
//   QvdBaseGetInfoRead(b.data(), b.size(), &info, &why);

#include <string>

class BaseInfoBuffer {
 public:
  BaseInfoBuffer& dataset(std::string const& type, std::string const& version, std::string const& ident,
                          std::string const& tables) {
    return field(type, 8).field(version, 32).field(ident, 16).field(tables, 16);
  }
  BaseInfoBuffer& table(std::string const& domain, std::string const& instances, std::string const& text,
                        std::string const& date, std::string const& attributes) {
    return field(domain, 8)
        .field("TYP", 8)
        .field("name", 32)
        .field(instances, 16)
        .field(text, 16)
        .field("KEY", 8)
        .field(date, 16)
        .field(attributes, 16);
  }
  BaseInfoBuffer& attribute(std::string const& code) { return field(code, 8).field("Name", 32).field("INT", 16).field("1", 16); }
  // One field of width bytes.
  BaseInfoBuffer& field(std::string const& text, std::size_t width) {
    std::string f = text.substr(0, width);
    f.resize(width, '\0');
    myBytes += f;
    return *this;
  }
  // Drops the last n bytes.
  BaseInfoBuffer& cut(std::size_t n) {
    myBytes.resize(myBytes.size() - n);
    return *this;
  }

  char const* data() const { return myBytes.data(); }
  int size() const { return static_cast<int>(myBytes.size()); }
  std::string const& bytes() const { return myBytes; }

 private:
  std::string myBytes;
};

#endif
