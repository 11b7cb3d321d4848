// The offload format the store factory serves.
#include "framework/Project.h"
#include "framework/StoreFormats.h"
#include "naming/StoreDescription.h"
#include "stores/offload/OffloadDiskStore.h"

namespace {

hHandle<Store> openedOffload(StoreDescription const& description) {
  OffloadDiskStore* offload = new OffloadDiskStore(hHandle<Project>());
  hHandle<Store> store(offload);
  offload->open(description);
  return store;
}

}  // namespace

void registerOffloadStoreFormats(StoreFormats& formats) {
  StoreFormat offload;
  offload.names = {"offload"};
  offload.open = openedOffload;
  formats.add(offload);
}
