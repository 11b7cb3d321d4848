#ifndef UTILITY_UTLEXCEPT_H
#define UTILITY_UTLEXCEPT_H

#include <exception>
#include <iosfwd>

#include "utility/hString.h"

// The one exception type of kelvoaccess: a reason, the place of the failure
// and a traceback text built when the exception is constructed.
class UtlExcept : public std::exception {
 public:
  UtlExcept(char const* reason, char const* method, int line, char const* file);
  UtlExcept(hString const& reason, hString const& method, int line, char const* file);
  UtlExcept(char const* stack, char const* reason, char const* method, int line, char const* file);
  UtlExcept(UtlExcept const& other);
  UtlExcept& operator=(UtlExcept const& other);
  ~UtlExcept() override;

  // what() is the standard library's generic text, never the reason.
  virtual hString toString(hString format) const;

  hString getReason() const;
  hString getMethod() const;
  hString getFileName() const;
  hString getTraceBack() const;
  hString getStack() const;
  int getLineNumber() const;

  void setReason(hString const& s);
  void setMethod(hString const& s);
  void setFileName(hString const& s);
  void setTraceBack(hString const& s);
  void setStack(hString const& s);
  void setLineNumber(int line);

  UtlExcept& operator+=(UtlExcept const& other);
  UtlExcept operator+(UtlExcept const& other) const;

 private:
  void myBuildTraceBack();

  hString myReason;
  hString myMethod;
  int myLine;
  hString myFile;
  hString myTraceBack;
  hString myStack;
};

std::ostream& operator<<(std::ostream& out, UtlExcept const& e);

#endif
