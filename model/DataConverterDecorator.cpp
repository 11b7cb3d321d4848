/*
 * Runs the inner converter first, when there is one, and then this converter's own step on its
 * result. The output type reported is this step's own, unless it passes values through (hNOTYPE);
 * then the inner converter's type is reported.
 */
#include "model/DataConverterDecorator.h"

DataConverterDecorator::DataConverterDecorator(hString const& args, hHandle<DataConverterI> inner)
    : DataConverterI(args), myInner(inner) {}

DataConverterDecorator::~DataConverterDecorator() = default;

DataType DataConverterDecorator::getOutputDT() const {
  DataType type = doGetOutputDT();
  if (type == hNOTYPE && !myInner.isEmpty()) return myInner->getOutputDT();
  return type;
}

DataPtr DataConverterDecorator::convertData(DataPtr& in) const {
  if (myInner.isEmpty()) return doConvertData(in);
  // The inner result is a writable local, so the writable doConvertData overload runs on it and
  // may convert in place. This holds even when the caller's input was read-only, as in the const
  // overload below.
  DataPtr inner = myInner->convertData(in);
  return doConvertData(inner);
}

DataPtr DataConverterDecorator::convertData(DataPtr const& in) const {
  if (myInner.isEmpty()) return doConvertData(in);
  DataPtr inner = myInner->convertData(in);
  return doConvertData(inner);
}
