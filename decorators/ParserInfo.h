#ifndef DECORATORS_PARSERINFO_H
#define DECORATORS_PARSERINFO_H

// One computed attribute of the attribute mapping: the attribute it computes
// (the output attribute), the map-file line it came from, a muParser parser
// holding its expression, and the variables that tie the names the
// expression uses to attributes of a store.
//
// The parser is configured once, at construction: names may hold points and
// backslashes (INTERNAL.INSTANCE, \3dline); ">>" and "<<" shift 64-bit
// integers and bind as tightly as "^"; "&" and "|" are bitwise and bind as
// loosely as the logical operators; "$1f" is a hexadecimal and "#101" a
// binary literal; "log" is the base-10 logarithm ("ln" the natural one), as
// stored map files expect. The library's own "&&" and "||" need blanks
// around them where a name follows ("x && y"), since "&" is an operator of
// its own.
//
// A read mapping evaluates it over a range or a list of instances of its
// store (fill); a write mapping once per instance of an in-memory store,
// writing the result into its store (write). Results are stored in the output
// type: integers truncated toward zero, Float32 rounded to single precision.
// An integer result that is not a number, infinite or outside the type stores
// the type's no-value marker.
//
// Created with new and shared through hHandle<ParserInfo>; never copied, and
// never moved once the expression is set (the parser holds the addresses of
// the variables' values). Message origins begin
// "AttributeMappingDecorator::ParserInfo::".

#include <list>
#include <vector>

#include <muParser.h>

#include "decorators/Variable.h"
#include "framework/Store.h"
#include "model/Attribute.h"
#include "utility/hHandle.h"
#include "utility/hString.h"

class InMemoryStore;

class ParserInfo {
 public:
  // A configured parser without expression or output attribute, over store
  // (read from by fill, written to by write); forRead says that the
  // expression's names must be attributes of store.
  ParserInfo(hHandle<Store> const& store, hString const& line, bool forRead);
  ~ParserInfo();
  ParserInfo(ParserInfo const&) = delete;
  ParserInfo& operator=(ParserInfo const&) = delete;

  // Takes the output attribute (owned from now on; set once, before
  // setExpression).
  void setAttribute(Attribute* output);
  // The output attribute (null until set).
  Attribute* getAttribute() const { return myAttribute; }
  // The map-file line given at construction.
  hString const& getExpressionText() const { return myExpression; }
  // The store read from and written to.
  hHandle<Store> const& getStore() const { return myStore; }
  // Points the expression at another store (the deferred store of a write
  // mapping).
  void setStore(hHandle<Store> const& store) { myStore = store; }
  // The input variables, in ascending order of their names.
  std::list<hHandle<Variable> > const& getVariables() const { return myVariables; }

  // Gives the parser the expression and binds its names: INTERNAL.INSTANCE
  // to the instance number, every other name to a variable for the store
  // attribute of that name upper-cased without a leading backslash. A read
  // mapping refuses a name its store lacks (fatal). Syntax errors raise
  // mu::ParserError.
  void setExpression(char const* text);

  // Fills values (named by the caller; its type is the result type) with the
  // expression evaluated for instances first to last, each input read from
  // the store once for the whole range. A range whose first instance
  // exceeds its last by more than one is refused before any store call.
  void fill(Attribute& values, unsigned int first, unsigned int last);
  // The same for the listed instances, in list order.
  void fill(Attribute& values, std::vector<unsigned int> const& instances);

  // Evaluates the expression for one position (from 1) of an in-memory store
  // and writes the result to instance of the store, by range.
  void write(InMemoryStore const& source, unsigned int position, unsigned int instance);

  // The value of one expression evaluation stored at element at of an
  // attribute of that type (Int32, Int64, Float32, Float64; other types are
  // left alone).
  static void storeResult(DataType type, void* at, double result);

  // The four operators: operands truncated to signed 64-bit integers (values
  // that are not a number or lie outside take the lowest 64-bit value);
  // shifts by the second operand modulo 64, the right shift arithmetic.
  static double Shr(double a, double b);
  static double Shl(double a, double b);
  static double BitAnd(double a, double b);
  static double BitOr(double a, double b);
  // Value identifiers: "$" and hexadecimal digits (up to 4294967295, more
  // saturates), "#" and up to 31 binary digits (32 raise mu::ParserError).
  // Each answers 1 and moves *position past the literal when it read one.
  static int IsHexVal(char const* text, int* position, double* value);
  static int IsBinVal(char const* text, int* position, double* value);

  // Gives a parser the mapping's name characters, operators, literals and
  // base-10 "log" (as the constructor does for its own).
  static void configure(mu::Parser& parser);

  // Reports a parser error as fatal under origin: the expression text and
  // the error's message, formula, token, position and code.
  [[noreturn]] static void fatalExpression(char const* origin, hString const& expression,
                                           mu::ParserError const& error);

 private:
  // Reads every input variable for the instances (by range or list) and
  // sizes values; then evaluates each instance in turn.
  template <class Instances>
  void myFill(Attribute& values, Instances const& instances, char const* origin);

  bool myForRead;
  Attribute* myAttribute = nullptr;
  hString myExpression;
  Variable myInstance;
  std::list<hHandle<Variable> > myVariables;
  mu::Parser myParser;
  hHandle<Store> myStore;
};

#endif
