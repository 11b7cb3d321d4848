#ifndef MODEL_BUILDCONVERTER_H
#define MODEL_BUILDCONVERTER_H

#include "model/DataConverterI.h"
#include "utility/hHandle.h"
#include "utility/hString.h"

// Builds converter chains from specification texts: a sequence of segments,
// each a converter name followed by an argument text in parentheses, such as
// "int32()float32()" or "Int32( ) Float64(a,b)". Names are case-insensitive
// and may be surrounded by blanks; the converters are null, int32, int64,
// float32, float64 and original. Segments apply from left to right: each
// converter wraps the chain built from the segments before it.
//
// Chains are kept for the life of the process, one per specification: each
// chain is built once and then shared by every caller that names the same
// segments (same names and argument texts, after folding and stripping).
// Chains of different specifications never share a converter object, so
// "float32()" and "int32()float32()" are distinct chains, and the output data
// type set on one does not reach the other.
class BuildConverter {
 public:
  // The chain for a specification; an empty handle when the text names no
  // converter (empty or blank, or beginning with '('). A '(' without a ')'
  // and a text that is not a sequence of segments are fatal errors; an
  // unknown name raises UtlExcept.
  static hHandle<DataConverterI> createConverter(hString const& specification);
};

#endif
