#include "decorators/ParserInfo.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "framework/InMemoryStore.h"
#include "utility/Message.h"
#include "utility/NoValue.h"
#include "utility/hUCString.h"

namespace {

// The built-in variable: the number of the instance being computed.
hUCString const& nameINSTANCE() {
  static hUCString const name("INTERNAL.INSTANCE");
  return name;
}

// Name characters: the library's own set plus the backslash and the point.
char const* const nameCharacters = "\\0123456789_.abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// "log" is base 10, as the map files were written for.
double decimalLog(double x) { return std::log10(x); }

// An operand of the bitwise operators: truncated toward zero; a value that is
// not a number or lies outside the 64-bit range gives the lowest 64-bit value
// (the x86 conversion's own answer, so stored maps keep their results).
std::int64_t toInt64(double d) {
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

unsigned int shiftCount(double b) { return static_cast<unsigned int>(static_cast<std::uint64_t>(toInt64(b)) & 63u); }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The store attribute a variable name stands for: upper case, without a
// leading backslash.
hUCString storeNameOf(hLCString const& variableName) {
  hUCString name(variableName);
  if (name.length() > 0 && name[0] == '\\') name = hUCString(name.getMid(1, name.length() - 1));
  return name;
}

// The instances of a range, for the fill step.
struct Range {
  unsigned int first;
  unsigned int last;
  unsigned int size() const { return last - first + 1; }
  unsigned int at(unsigned int k) const { return first + k; }
  void read(Store const& store, Attribute& values) const { store.read(values, first, last); }
};

// The instances of a list, for the fill step.
struct List {
  std::vector<unsigned int> const& instances;
  unsigned int size() const { return static_cast<unsigned int>(instances.size()); }
  unsigned int at(unsigned int k) const { return instances[k]; }
  void read(Store const& store, Attribute& values) const { store.read(values, instances); }
};

}  // namespace

ParserInfo::ParserInfo(hHandle<Store> const& store, hString const& line, bool forRead)
    : myForRead(forRead), myExpression(line), myInstance(hLCString(nameINSTANCE())), myStore(store) {
  configure(myParser);
}

void ParserInfo::configure(mu::Parser& parser) {
  parser.DefineNameChars(nameCharacters);
  // The shifts bind as tightly as "^", the bitwise operators as loosely as
  // the logical ones; none is folded at parse time.
  parser.DefineOprt(">>", Shr, mu::prPOW, mu::oaLEFT, false);
  parser.DefineOprt("<<", Shl, mu::prPOW, mu::oaLEFT, false);
  parser.AddValIdent(IsHexVal);
  parser.AddValIdent(IsBinVal);
  parser.DefineOprt("&", BitAnd, mu::prLOGIC, mu::oaLEFT, false);
  parser.DefineOprt("|", BitOr, mu::prLOGIC, mu::oaLEFT, false);
  parser.DefineFun("log", decimalLog);
}

ParserInfo::~ParserInfo() { delete myAttribute; }

void ParserInfo::setAttribute(Attribute* output) {
  if (output != myAttribute) delete myAttribute;
  myAttribute = output;
}

void ParserInfo::setExpression(char const* text) {
  // muParser folds "&&" and "||" over constants with truncated operands
  // (0.5 && 1 gives 0) but evaluates them on any non-zero value (0.5 as an
  // attribute value is true): an expression that uses them is evaluated as
  // written, so that constants and attributes give one value.
  std::string const expression(text);
  myParser.EnableOptimizer(expression.find("&&") == std::string::npos &&
                           expression.find("||") == std::string::npos);
  myParser.SetExpr(text);
  // A copy: binding the names below makes the parser parse again.
  mu::varmap_type const used = myParser.GetUsedVar();
  for (auto const& entry : used) {
    hLCString name(entry.first.c_str());
    hUCString storeName = storeNameOf(name);
    if (storeName == nameINSTANCE()) continue;
    hHandle<Variable> variable(new Variable(name));
    if (myForRead) {
      if (!myStore->hasAttribute(storeName)) {
        Message::fatal("AttributeMappingDecorator::ParserInfo::setExpression", 0,
                       "The underlying store does not contain the attribute '%s' to satisfy the expression '%s' for "
                       "the new attribute '%s'",
                       storeName.c_str(), text, myAttribute != nullptr ? myAttribute->getName().c_str() : "");
      }
      variable->myAttribute = myStore->getAttribute(storeName);
    }
    myVariables.push_back(variable);
  }
  myParser.DefineVar(myInstance.myName.c_str(), &myInstance.myValue);
  for (hHandle<Variable> const& variable : myVariables) myParser.DefineVar(variable->myName.c_str(), &variable->myValue);
}

void ParserInfo::fill(Attribute& values, unsigned int first, unsigned int last) {
  if (first > last && first - last > 1) {
    Message::fatal("AttributeMappingDecorator::ParserInfo::fill(range)", 0, "Invalid instance range %d:%d!",
                   static_cast<int>(first), static_cast<int>(last));
  }
  myFill(values, Range{first, last}, "AttributeMappingDecorator::ParserInfo::fill(range)");
}

void ParserInfo::fill(Attribute& values, std::vector<unsigned int> const& instances) {
  myFill(values, List{instances}, "AttributeMappingDecorator::ParserInfo::fill(list)");
}

template <class Instances>
void ParserInfo::myFill(Attribute& values, Instances const& instances, char const* origin) {
  // The inputs by address, so that the loop below reaches them directly.
  std::vector<Variable*> inputs;
  inputs.reserve(myVariables.size());
  for (hHandle<Variable> const& variable : myVariables) {
    instances.read(*myStore, variable->myAttribute);
    variable->startCursor();
    inputs.push_back(variable.get());
  }
  DataType type = values.getDataType();
  unsigned int n = instances.size();
  values.resize(n, nullptr, nullptr, nullptr);
  unsigned char* at = static_cast<unsigned char*>(values.getPointer(1));
  int step = values.getElementNBytes();
  try {
    for (unsigned int k = 0; k < n; ++k) {
      myInstance.myValue = instances.at(k);
      for (Variable* input : inputs) input->takeNext();
      storeResult(type, at, myParser.Eval());
      at += step;
    }
  } catch (mu::ParserError const& error) {
    fatalExpression(origin, myExpression, error);
  }
}

void ParserInfo::write(InMemoryStore const& source, unsigned int position, unsigned int instance) {
  myInstance.myValue = instance;
  for (hHandle<Variable> const& variable : myVariables) {
    // The in-memory attribute is named as the read mapping names it: upper
    // case, without a leading backslash.
    if (variable->myAttribute.getDataType() == hNOTYPE)
      variable->myAttribute = source.getAttribute(storeNameOf(variable->myName));
    DataType type = variable->myAttribute.getDataType();
    if (type == hINT32 || type == hINT64 || type == hFLOAT32 || type == hFLOAT64)
      variable->takeAt(source.readAttributeAndData(variable->myAttribute.getNameID()), position);
  }
  if (myAttribute->getNInstances() != 1) myAttribute->resize(1, nullptr, nullptr, nullptr);
  double result = 0.0;
  try {
    result = myParser.Eval();
  } catch (mu::ParserError const& error) {
    fatalExpression("AttributeMappingDecorator::ParserInfo::write", myExpression, error);
  }
  storeResult(myAttribute->getDataType(), myAttribute->getPointer(1), result);
  myStore->write(*myAttribute, instance, instance);
}

void ParserInfo::storeResult(DataType type, void* at, double result) {
  switch (type) {
    case hINT32: {
      std::int32_t v;
      if (result > -2147483649.0 && result < 2147483648.0)
        v = static_cast<std::int32_t>(result);
      else
        hUtl::setNoValue(v);
      std::memcpy(at, &v, sizeof v);
      break;
    }
    case hINT64: {
      long long v;
      if (result >= -9223372036854775808.0 && result < 9223372036854775808.0)
        v = static_cast<long long>(result);
      else
        hUtl::setNoValue(v);
      std::memcpy(at, &v, sizeof v);
      break;
    }
    case hFLOAT32: {
      float v;
      if (std::isnan(result) || std::fabs(result) <= FLT_MAX)
        v = static_cast<float>(result);
      else
        v = result > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
      std::memcpy(at, &v, sizeof v);
      break;
    }
    case hFLOAT64:
      std::memcpy(at, &result, sizeof result);
      break;
    default:
      break;
  }
}

double ParserInfo::Shr(double a, double b) { return static_cast<double>(toInt64(a) >> shiftCount(b)); }

double ParserInfo::Shl(double a, double b) {
  return static_cast<double>(static_cast<std::int64_t>(static_cast<std::uint64_t>(toInt64(a)) << shiftCount(b)));
}

double ParserInfo::BitAnd(double a, double b) { return static_cast<double>(toInt64(a) & toInt64(b)); }

double ParserInfo::BitOr(double a, double b) { return static_cast<double>(toInt64(a) | toInt64(b)); }

int ParserInfo::IsHexVal(char const* text, int* position, double* value) {
  if (text[0] != '$') return 0;
  // Read as "%x" reads: leading blanks, a sign, a "0x" prefix, then digits.
  char const* p = text + 1;
  while (isBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexDigit(p[2]) >= 0) p += 2;
  if (hexDigit(*p) < 0) return 0;
  std::uint64_t number = 0;
  for (; hexDigit(*p) >= 0; ++p) {
    // Beyond 32 bits the literal saturates at 4294967295.
    if (number <= 0xFFFFFFFFu) number = number * 16 + static_cast<std::uint64_t>(hexDigit(*p));
  }
  std::uint32_t word = number > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(number);
  if (negative && number <= 0xFFFFFFFFu) word = 0u - word;
  *value = word;
  *position += static_cast<int>(p - text);
  return 1;
}

int ParserInfo::IsBinVal(char const* text, int* position, double* value) {
  if (text[0] != '#' || (text[1] != '0' && text[1] != '1')) return 0;
  std::uint32_t word = 0;
  int n = 0;
  for (; n < 32 && (text[1 + n] == '0' || text[1 + n] == '1'); ++n) {
    if (text[1 + n] == '1') word |= 0x80000000u >> n;
  }
  if (n == 32) throw mu::ParserError("Binary to integer conversion error (overflow).", -1, std::string());
  *value = word >> (32 - n);
  *position += n + 1;
  return 1;
}

void ParserInfo::fatalExpression(char const* origin, hString const& expression, mu::ParserError const& error) {
  Message::fatal(origin, 0,
                 "Error while parsing the expression '%s':\n\nMessage    - %s\nFormula    - '%s'\nToken      - "
                 "'%s'\nPosition   - %d\nError Code - %d\n",
                 expression.c_str(), error.GetMsg().c_str(), error.GetExpr().c_str(), error.GetToken().c_str(),
                 error.GetPos(), static_cast<int>(error.GetCode()));
}
