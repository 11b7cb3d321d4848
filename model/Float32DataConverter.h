#ifndef MODEL_FLOAT32DATACONVERTER_H
#define MODEL_FLOAT32DATACONVERTER_H

#include "model/DataConverterDecorator.h"

// Converts to hFLOAT32 from hINT32, hINT64 and hFLOAT64 (the nearest
// representable value, ties to even; a Float64 beyond the Float32 range
// becomes an infinity). An hFLOAT32 input is moved through unchanged.
// The writable form converts in place when the input owns its values and the
// element size stays the same; no value is range-checked or clipped.
class Float32DataConverter : public DataConverterDecorator {
 public:
  Float32DataConverter(hString const& args, hHandle<DataConverterI> inner);
  ~Float32DataConverter() override;

 protected:
  DataPtr doConvertData(DataPtr& in) const override;
  DataPtr doConvertData(DataPtr const& in) const override;
  DataType doGetOutputDT() const override;
};

#endif
