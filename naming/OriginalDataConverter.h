#ifndef NAMING_ORIGINALDATACONVERTER_H
#define NAMING_ORIGINALDATACONVERTER_H

#include "model/DataConverterDecorator.h"

// The converter of the segment "original" of a converter specification: it
// takes the floating-point result of the converters before it and turns it
// back into the type set on it with setOutputDT (as a rule the original data
// type of the attribute being translated), so that values stored as integers
// and converted in floating point come back as integers.
//
// Float32 or Float64 input only; the target is Int32 or Int64 (truncation
// toward zero; a NaN or a value beyond the integer range gives the integer
// type's smallest value), Float32 or Float64 (an input of the target type is
// handed over as it is). The argument text of the segment is not used. The
// output type of a chain ending in this converter cannot be asked for.
class OriginalDataConverter : public DataConverterDecorator {
 public:
  OriginalDataConverter(hString const& args, hHandle<DataConverterI> inner);
  ~OriginalDataConverter() override;

 protected:
  DataPtr doConvertData(DataPtr& in) const override;
  DataPtr doConvertData(DataPtr const& in) const override;
  // Always the fatal report "Need code".
  DataType doGetOutputDT() const override;

 private:
  // Checks the input and target types; true when in already has the target type.
  bool myCheckTypes(DataPtr const& in) const;
};

#endif
