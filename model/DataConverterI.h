#ifndef MODEL_DATACONVERTERI_H
#define MODEL_DATACONVERTERI_H

#include "model/DataPtr.h"
#include "utility/DataType.h"
#include "utility/hString.h"

// A data converter: turns a typed value buffer into a buffer of its own
// output type. Converters are built from specification texts by
// BuildConverter and chained as decorators (DataConverterDecorator).
//
// The output data type field is hNOTYPE at construction and may be set even
// on a const converter; only converters that convert to a type chosen by
// their user (the original-data converter) read it.
class DataConverterI {
 public:
  // args: the argument text of the converter's segment; not kept.
  explicit DataConverterI(hString const& args);
  virtual ~DataConverterI() = 0;
  // The type of the buffers this converter produces.
  virtual DataType getOutputDT() const = 0;
  // Converts a writable buffer; the result may take over its arrays and
  // convert them in place.
  virtual DataPtr convertData(DataPtr& in) const = 0;
  // Converts without touching the input's values; an input that already has
  // the output type is moved into the result.
  virtual DataPtr convertData(DataPtr const& in) const = 0;
  virtual void setOutputDT(DataType type) const;
  virtual void setOutputDT(DataType type);

  DataConverterI(DataConverterI const&) = delete;
  DataConverterI& operator=(DataConverterI const&) = delete;

 protected:
  // The output type set by the user.
  DataType myGetSetOutputDT() const;

 private:
  mutable DataType myOutputDT;
};

#endif
