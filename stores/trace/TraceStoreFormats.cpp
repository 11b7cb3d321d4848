// The trace-file formats the store factory serves: SEG-Y, SEG-D and Zov.
#include "framework/Project.h"
#include "framework/StoreFormats.h"
#include "framework/StoreOpenOptions.h"
#include "naming/StoreDescription.h"
#include "stores/trace/SegdDiskStore.h"
#include "stores/trace/SegyDiskStore.h"
#include "stores/trace/ZovDiskStore.h"
#include "stores/trace/ZovFormat.h"

namespace {

template <class DiskStore>
hHandle<Store> opened(StoreDescription const& description) {
  DiskStore* disk = new DiskStore(hHandle<Project>());
  hHandle<Store> store(disk);
  disk->open(description);
  return store;
}

hHandle<Store> createdZov(StoreDescription const& description, hLCString const&) {
  ZovDiskStore* zov = new ZovDiskStore(hHandle<Project>());
  hHandle<Store> store(zov);
  zov->create(description);
  return store;
}

// A Zov file without a specification gets the one found for it when the
// open options ask for that.
void findZovSpecification(StoreDescription& description, StoreOpenOptions const* options) {
  if (!description.getFormatSpec().isBlank() || options == nullptr || !options->getAutoSpecifyCSTFiles()) return;
  hString const specification = ZovFormat::getSpecification(description).getFilename();
  if (!specification.isBlank()) description.setFormatSpec(specification);
}

}  // namespace

void registerTraceStoreFormats(StoreFormats& formats) {
  StoreFormat segy;
  segy.names = {"segy", "sgy", "dsegy"};
  segy.extensions = {{"sgy", "segy"}};
  segy.storeClass = "seismic";
  segy.open = opened<SegyDiskStore>;
  formats.add(segy);

  StoreFormat segd;
  segd.names = {"segd", "sgd", "dsegd"};
  segd.open = opened<SegdDiskStore>;
  formats.add(segd);

  StoreFormat zov;
  zov.names = {"zov", "cst", "dat", "zovcst", "zovdat"};
  zov.extensions = {{"cst", "zovcst"}, {"zov", "zovcst"}, {"dat", "zovdat"}};
  zov.storeClass = "seismic";
  zov.completeIdentification = findZovSpecification;
  zov.open = opened<ZovDiskStore>;
  zov.attributeMapping = true;
  zov.create = createdZov;
  formats.add(zov);
}
