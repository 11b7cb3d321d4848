#ifndef QVD_QVDNAMECODEC_H
#define QVD_QVDNAMECODEC_H

#include <string>

// The on-disk form of the names a server folder files things under
// (projects, dataset types, versions, idents), so that no name can leave its
// folder: ASCII letters, digits, '_' and '-' stand as they are, every other
// byte (a slash, a dot, a blank, a percent sign, a byte above 127) becomes
// '%' and two upper-case hexadecimal digits, and the empty name becomes "%".
// The form is unique, holds no '/' and no '.', and is never "." or "..".
//
//   QvdNameCodec::encode("../x")  // "%2E%2E%2Fx"
class QvdNameCodec {
 public:
  // The on-disk form of name.
  static std::string encode(std::string const& name);
};

#endif
