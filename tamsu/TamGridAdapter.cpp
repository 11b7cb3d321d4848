/*
 * Reads a grid dataset's ten SGD parameters into a CMP grid and puts that grid's properties into
 * the store on init, and writes a grid rebuilt from the store's properties back as those ten
 * parameters. Init produces every property the store holds, so load does nothing. Neither
 * direction touches keys or attributes.
 */
#include "tamsu/TamGridAdapter.h"

#include <cmath>
#include <limits>

#include "geometry/CMPGrid.h"
#include "qvd/Qvd.h"
#include "utility/Message.h"

TamGridAdapter::TamGridAdapter(TamProject& project) : TamAdapterBase(project) {}

hLCString const& TamGridAdapter::getClass() const {
  static hLCString const* const grid = new hLCString("grid");
  return *grid;
}

hLCString const& TamGridAdapter::getSubClass() const {
  static hLCString const* const cmp = new hLCString("cmp");
  return *cmp;
}

void TamGridAdapter::doInit(KeyList&, std::list<Attribute>&, PropertyI& properties) {
  // Every value starts as a mark that no parameter can hold, so that a
  // parameter the dataset lacks is reported instead of reaching the grid.
  double const unset = std::numeric_limits<double>::quiet_NaN();
  int const unsetInt = std::numeric_limits<int>::min();
  double xor_ = unset, yor = unset, azx = unset, azy = unset;
  // dx and dy are floats, so the NaN mark is narrowed to float; a float NaN still tests true under
  // isnan below.
  float dx = static_cast<float>(unset), dy = static_cast<float>(unset);
  int finl = unsetInt, linl = unsetInt, fcrl = unsetInt, lcrl = unsetInt;
  // GetParamSGD fills the ten outputs through pointers. A nonzero status, or any output still at
  // its mark, is fatal; the client's error text is added only when the status is nonzero, so a
  // status of 0 with a missing parameter ends the reason with an empty text.
  int const status = GetParamSGD(myDataset, &xor_, &yor, &azx, &azy, &dx, &dy, &finl, &linl, &fcrl, &lcrl);
  bool const missing = std::isnan(xor_) || std::isnan(yor) || std::isnan(azx) || std::isnan(azy) || std::isnan(dx) ||
                       std::isnan(dy) || finl == unsetInt || linl == unsetInt || fcrl == unsetInt || lcrl == unsetInt;
  if (status != 0 || missing)
    Message::fatal("TamGridAdapter::doInit", 0, "The grid parameters of %s are missing.%d %s", myStoreName().c_str(),
                   status, status != 0 ? qvdErrorString : "");
  CMPGrid(xor_, yor, azx, azy, dx, dy, finl, linl, fcrl, lcrl).addToStore(properties);
}

void TamGridAdapter::doLoad(KeyList&, std::list<Attribute>&, PropertyI&) {}

void TamGridAdapter::doWriteAll(std::list<Attribute> const&, PropertyI const& properties) {
  hString const name = myStoreName();
  // The grid is rebuilt from the properties and its SGD values taken before SetParamSGD runs, so a
  // failure in either step happens before this method sends anything.
  CMPGrid const grid = CMPGrid::fromProperties(properties, name);
  // Zero starts keep the outputs defined before getSGDGridValues fills them.
  double xor_ = 0.0, yor = 0.0, azx = 0.0, azy = 0.0;
  float dx = 0.0f, dy = 0.0f;
  int finl = 0, linl = 0, fcrl = 0, lcrl = 0;
  grid.getSGDGridValues(xor_, yor, azx, azy, dx, dy, finl, linl, fcrl, lcrl);
  int const status = SetParamSGD(myDataset, &xor_, &yor, &azx, &azy, &dx, &dy, &finl, &linl, &fcrl, &lcrl);
  if (status != 0)
    Message::fatal("TamGridAdapter::doWriteAll", 0, "Requested Grid '%s' could not be created.%d %s", name.c_str(),
                   status, qvdErrorString);
}
