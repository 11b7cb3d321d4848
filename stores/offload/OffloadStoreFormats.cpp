// The offload format the store factory serves.
#include "framework/StoreFormats.h"
#include "naming/StoreDescription.h"
#include "stores/offload/OffloadDiskStore.h"

void registerOffloadStoreFormats(StoreFormats& formats) {
  StoreFormat offload;
  offload.names = {"offload"};
  offload.open = openDiskStore<OffloadDiskStore>;
  formats.add(offload);
}
