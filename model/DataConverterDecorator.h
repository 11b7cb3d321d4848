#ifndef MODEL_DATACONVERTERDECORATOR_H
#define MODEL_DATACONVERTERDECORATOR_H

#include "model/DataConverterI.h"
#include "utility/hHandle.h"

// A converter that runs the converter built before it (the inner one, when
// there is one) and then its own conversion on that result. Each step after
// the first gets a writable buffer, so it may convert in place.
class DataConverterDecorator : public DataConverterI {
 public:
  DataConverterDecorator(hString const& args, hHandle<DataConverterI> inner);
  ~DataConverterDecorator() override;
  // This converter's own output type; when it has none (hNOTYPE) the inner
  // converter's.
  DataType getOutputDT() const override;
  DataPtr convertData(DataPtr& in) const override;
  DataPtr convertData(DataPtr const& in) const override;

 protected:
  // This converter's own step, on a writable or a read-only buffer.
  virtual DataPtr doConvertData(DataPtr& in) const = 0;
  virtual DataPtr doConvertData(DataPtr const& in) const = 0;
  // This converter's own output type; hNOTYPE when it passes values through.
  virtual DataType doGetOutputDT() const = 0;

 private:
  hHandle<DataConverterI> myInner;
};

#endif
