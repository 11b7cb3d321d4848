#ifndef MODEL_INT32DATACONVERTER_H
#define MODEL_INT32DATACONVERTER_H

#include "model/DataConverterDecorator.h"

// Converts to hINT32 from hINT16 (sign extension), hINT64 (the low-order 32
// bits) and hFLOAT32 or hFLOAT64 (rounded to the nearest integer, halves away
// from zero, as hUtl::nint). An hINT32 input is moved through unchanged.
// The writable form converts in place when the input owns its values and the
// element size stays the same; no value is range-checked or clipped.
class Int32DataConverter : public DataConverterDecorator {
 public:
  Int32DataConverter(hString const& args, hHandle<DataConverterI> inner);
  ~Int32DataConverter() override;

 protected:
  DataPtr doConvertData(DataPtr& in) const override;
  DataPtr doConvertData(DataPtr const& in) const override;
  DataType doGetOutputDT() const override;
};

#endif
