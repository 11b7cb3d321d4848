/*
 * Keeps the output type a user sets, starting at hNOTYPE. Both setters write the same mutable
 * field, so even a const converter can be given one.
 */
#include "model/DataConverterI.h"

DataConverterI::DataConverterI(hString const&) : myOutputDT(hNOTYPE) {}

DataConverterI::~DataConverterI() = default;

void DataConverterI::setOutputDT(DataType type) const { myOutputDT = type; }

void DataConverterI::setOutputDT(DataType type) { myOutputDT = type; }

DataType DataConverterI::myGetSetOutputDT() const { return myOutputDT; }
