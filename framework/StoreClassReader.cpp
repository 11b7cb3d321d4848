/*
 * Keeps the given store handle, which the member releases when the reader is destroyed.
 */
#include "framework/StoreClassReader.h"

StoreClassReader::StoreClassReader(hHandle<Store> const& store) : myStore(store) {}

StoreClassReader::~StoreClassReader() {}
