// The text-file formats the store factory serves: ASCII column files,
// shapefiles and FDM files.
#include "framework/StoreFormats.h"
#include "naming/StoreDescription.h"
#include "stores/text/AsciiDiskStore.h"
#include "stores/text/AsciiFormat.h"
#include "stores/text/FdmDiskStore.h"
#include "stores/text/ShapefileDiskStore.h"

namespace {

hHandle<Store> createdShapefile(StoreDescription const& description, hLCString const& subClass) {
  ShapefileDiskStore* shapefile = new ShapefileDiskStore(hHandle<Project>());
  hHandle<Store> store(shapefile);
  shapefile->create(description, subClass);
  return store;
}

// An ASCII file is one whose name an ASCII format specification matches;
// its store class is read from the specification only when asked for (a
// store opened on the file reads the specification itself).
bool searchAsciiSpecification(StoreDescription& description, bool withClass) {
  hFilename const specification = AsciiFormat::getSpecification(description.getFlatFileName());
  if (specification.getFilename().isBlank()) return false;
  description.setFileFormat("ascii");
  description.setFormatSpec(specification.getFilename());
  if (withClass) description.setStoreClass(AsciiFormat(specification).getStoreClass());
  return true;
}

}  // namespace

void registerTextStoreFormats(StoreFormats& formats) {
  StoreFormat ascii;
  ascii.names = {"ascii", "txt"};
  ascii.search = searchAsciiSpecification;
  ascii.open = openDiskStore<AsciiDiskStore>;
  ascii.create = createDiskStore<AsciiDiskStore>;
  formats.add(ascii);

  StoreFormat shapefile;
  shapefile.names = {"shapefile", "shp"};
  shapefile.extensions = {{"shp", "shapefile"}, {"shx", "shapefile"}, {"dbf", "shapefile"}};
  shapefile.exactExtensions = true;
  shapefile.storeClass = "shapes";
  shapefile.open = openDiskStore<ShapefileDiskStore>;
  shapefile.create = createdShapefile;
  formats.add(shapefile);

  StoreFormat fdm;
  fdm.names = {"fdm"};
  fdm.open = openDiskStore<FdmDiskStore>;
  formats.add(fdm);
}
