/*
 * Defines a decorator whose two conversions both return their input wrapped in a new DataPtr, and
 * whose output type is hNOTYPE.
 */
#include "model/NullDataConverter.h"

NullDataConverter::NullDataConverter(hString const& args, hHandle<DataConverterI> inner)
    : DataConverterDecorator(args, inner) {}

NullDataConverter::~NullDataConverter() = default;

DataPtr NullDataConverter::doConvertData(DataPtr& in) const { return DataPtr(in); }

DataPtr NullDataConverter::doConvertData(DataPtr const& in) const { return DataPtr(in); }

DataType NullDataConverter::doGetOutputDT() const { return hNOTYPE; }
