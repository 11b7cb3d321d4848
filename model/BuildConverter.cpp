/*
 * Parses a converter specification one segment at a time and builds the chain by wrapping each new
 * converter around the chain made from the segments before it. Each name is lowercased through
 * hLCString and each argument text is normalised. A process-wide table maps the accumulated key of
 * every prefix to its chain. A leading part already built for any specification is reused, and
 * only the later segments allocate new converters.
 */
#include "model/BuildConverter.h"

#include <map>
#include <string>

#include "model/Float32DataConverter.h"
#include "model/Float64DataConverter.h"
#include "model/Int32DataConverter.h"
#include "model/Int64DataConverter.h"
#include "model/NullDataConverter.h"
#include "naming/OriginalDataConverter.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"
#include "utility/hLCString.h"

namespace {

// The chains built so far, by the canonical text of their segments
// ("int32()float32()"). Released when the process exits.
std::map<std::string, hHandle<DataConverterI>>& chains() {
  // A function-local static exists from its first use, whatever order static objects are
  // initialised in.
  static std::map<std::string, hHandle<DataConverterI>> table;
  return table;
}

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

std::string stripped(std::string const& s) {
  std::string::size_type b = 0, e = s.size();
  while (b < e && isBlankOrTab(s[b])) ++b;
  while (e > b && isBlankOrTab(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A new converter of the named class over inner; null for an unknown name.
DataConverterI* newConverter(hString const& name, hString const& args, hHandle<DataConverterI> const& inner) {
  // The names arrive already lowercased. inner is the chain built so far and is empty for the
  // first segment.
  if (name == "null") return new NullDataConverter(args, inner);
  if (name == "int32") return new Int32DataConverter(args, inner);
  if (name == "int64") return new Int64DataConverter(args, inner);
  if (name == "float32") return new Float32DataConverter(args, inner);
  if (name == "float64") return new Float64DataConverter(args, inner);
  if (name == "original") return new OriginalDataConverter(args, inner);
  return nullptr;
}

}  // namespace

hHandle<DataConverterI> BuildConverter::createConverter(hString const& specification) {
  static char const* const origin = "BuildConverter::createConverter()";
  std::string work = specification.c_str();
  std::string key;
  hHandle<DataConverterI> result;
  for (;;) {
    // A blank remainder ends the specification (trailing blanks of a table).
    if (stripped(work).empty()) return result;
    std::string::size_type open = work.find('(');
    // A '(' as the first character stops parsing. "(x)int32()" gives an empty handle, and for
    // "int32()(x)" the int32 chain is returned and the rest is ignored.
    if (open == 0) return result;
    if (open == std::string::npos) {
      Message::fatal(origin, 0, "No '(' after the converter name on conversion string '%s'.", work.c_str());
    }
    hLCString name(stripped(work.substr(0, open)).c_str());
    std::string::size_type close = work.find(')', open);
    if (close == std::string::npos) {
      Message::fatal(origin, 0, "Missing ')' on conversion string '%s'.", work.c_str());
    }
    // Commas become blanks and outer blanks are dropped, so " 1 , 2 " becomes "1   2". The key for
    // "INT64 ( 1 , 2 )" is then "int64(1   2)", and inner blanks still count.
    std::string args = work.substr(open + 1, close - open - 1);
    for (char& c : args) {
      if (c == ',') c = ' ';
    }
    args = stripped(args);
    // The key grows with every segment, so each lookup is for the whole prefix read so far, not
    // for this segment alone.
    key += name.c_str();
    key += '(';
    key += args;
    key += ')';
    auto found = chains().find(key);
    if (found != chains().end()) {
      result = found->second;
    } else {
      DataConverterI* converter = newConverter(name, hString(args.c_str()), result);
      if (converter == nullptr) {
        hString reason("BuildConverter::createConverter(): unknown converter ");
        reason += name;
        throw UtlExcept(reason, hString(), -1, nullptr);
      }
      result = hHandle<DataConverterI>(converter);
      // Stored only after a successful build. If a later name is unknown, the prefixes already
      // built stay in the table.
      chains().emplace(key, result);
    }
    work = work.substr(close + 1);
  }
}
