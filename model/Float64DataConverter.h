#ifndef MODEL_FLOAT64DATACONVERTER_H
#define MODEL_FLOAT64DATACONVERTER_H

#include "model/DataConverterDecorator.h"

// Converts to hFLOAT64 from hINT32 and hFLOAT32 (exact) and hINT64 (the
// nearest representable value, ties to even). An hFLOAT64 input is moved
// through unchanged.
// The writable form converts in place when the input owns its values and the
// element size stays the same; no value is range-checked or clipped.
class Float64DataConverter : public DataConverterDecorator {
 public:
  Float64DataConverter(hString const& args, hHandle<DataConverterI> inner);
  ~Float64DataConverter() override;

 protected:
  DataPtr doConvertData(DataPtr& in) const override;
  DataPtr doConvertData(DataPtr const& in) const override;
  DataType doGetOutputDT() const override;
};

#endif
