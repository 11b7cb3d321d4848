#ifndef MODEL_INT64DATACONVERTER_H
#define MODEL_INT64DATACONVERTER_H

#include "model/DataConverterDecorator.h"

// Converts to hINT64 from hINT32 (sign extension) and hFLOAT32 or hFLOAT64
// (rounded to the nearest integer, halves away from zero, as hUtl::nint64).
// An hINT64 input is moved through unchanged.
// The writable form converts in place when the input owns its values and the
// element size stays the same; no value is range-checked or clipped.
class Int64DataConverter : public DataConverterDecorator {
 public:
  Int64DataConverter(hString const& args, hHandle<DataConverterI> inner);
  ~Int64DataConverter() override;

 protected:
  DataPtr doConvertData(DataPtr& in) const override;
  DataPtr doConvertData(DataPtr const& in) const override;
  DataType doGetOutputDT() const override;
};

#endif
