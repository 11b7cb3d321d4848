// The trace-file formats the store factory serves: SEG-Y, SEG-D and Zov.
#include "framework/StoreFormats.h"
#include "framework/StoreOpenOptions.h"
#include "naming/StoreDescription.h"
#include "stores/trace/SegdDiskStore.h"
#include "stores/trace/SegyDiskStore.h"
#include "stores/trace/ZovDiskStore.h"
#include "stores/trace/ZovFormat.h"

namespace {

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
  segy.open = openDiskStore<SegyDiskStore>;
  formats.add(segy);

  StoreFormat segd;
  segd.names = {"segd", "sgd", "dsegd"};
  segd.open = openDiskStore<SegdDiskStore>;
  formats.add(segd);

  StoreFormat zov;
  zov.names = {"zov", "cst", "dat", "zovcst", "zovdat"};
  zov.extensions = {{"cst", "zovcst"}, {"zov", "zovcst"}, {"dat", "zovdat"}};
  zov.storeClass = "seismic";
  zov.completeIdentification = findZovSpecification;
  zov.open = openDiskStore<ZovDiskStore>;
  zov.attributeMapping = true;
  zov.create = createDiskStore<ZovDiskStore>;
  formats.add(zov);
}
