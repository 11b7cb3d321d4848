#ifndef MODEL_NULLDATACONVERTER_H
#define MODEL_NULLDATACONVERTER_H

#include "model/DataConverterDecorator.h"

// Passes its input through unchanged (the buffer is moved into the result).
// It has no output type of its own, so a chain ending in it reports the type
// of the converter before it.
class NullDataConverter : public DataConverterDecorator {
 public:
  NullDataConverter(hString const& args, hHandle<DataConverterI> inner);
  ~NullDataConverter() override;

 protected:
  DataPtr doConvertData(DataPtr& in) const override;
  DataPtr doConvertData(DataPtr const& in) const override;
  DataType doGetOutputDT() const override;
};

#endif
