#ifndef GEOMETRY_CMPGRID_H
#define GEOMETRY_CMPGRID_H

#include "geometry/CMPBasicGrid.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"

class FullStoreName;
class Project;
class PropertyI;
class Store;
class StoreDescription;

// The CMP bin grid made persistent: a CMPBasicGrid that writes itself into
// any store as a fixed set of 19 one-element properties (addToStore), reads
// itself back from them (containsGrid, loadFromStore), and creates, updates
// or reads a grid store: a store of class "grid" and subclass "cmp" with no
// keys, no attributes and no instances, only the grid's properties. Stores
// of other kinds (velocity grids, offload and Tamsu data) carry the same
// property set. Every store an operation creates, updates or opens is closed
// by that operation; on a failure it is released unclosed.
//
//   CMPGrid grid(1, 5, 5, 1, 1, 1, 1, 1, hCoordinate(0, 0), 25.0f, 25.0f, 5, hCoordinate(5e5, 6e6), 0.0,
//                CMPBasicGrid::METERS, CMPBasicGrid::ALONG_INLINES);
//   grid.createGridStore(project, hLCString("survey_grid"), 1);
//   CMPGrid again(project, hLCString("survey_grid"), 1);
class CMPGrid : public CMPBasicGrid {
 public:
  // --- grids from their values, as the CMPBasicGrid forms ----------------------------------
  CMPGrid(int firstCMP, int numCrosslines, int numInlines, int cmpInc, int firstCrossline, int crosslineInc,
          int firstInline, int inlineInc, hCoordinate surveyOrigin, float crosslineInterval, float inlineInterval,
          int numBinsAlongOrderingWithPadding, hCoordinate const& rwOrigin, double rotation, UnitType units,
          CMPOrderingType ordering);
  CMPGrid(int firstCMP, int numCrosslines, int numInlines, int cmpInc, int firstCrossline, int crosslineInc,
          int firstInline, int inlineInc, hCoordinate surveyOrigin, float crosslineInterval, float inlineInterval,
          hCoordinate const& rwOrigin, double rotation, UnitType units, double xStorageBias, double yStorageBias,
          CMPOrderingType ordering);
  CMPGrid(int firstCMP, int numCrosslines, int numInlines, int cmpInc, int cmpLineInc, int firstCrossline,
          int crosslineInc, int firstInline, int inlineInc, hCoordinate surveyOrigin, float crosslineInterval,
          float inlineInterval, hCoordinate const& rwOrigin, double rotation, UnitType units, double xStorageBias,
          double yStorageBias, CMPOrderingType ordering);
  CMPGrid(double x0, double y0, double azx, double azy, float dx, float dy, int finl, int linl, int fcrl, int lcrl);
  // Copies of the whole grid (the projector is not copied).
  CMPGrid(CMPGrid const& other);
  explicit CMPGrid(CMPBasicGrid const& other);
  CMPGrid& operator=(CMPGrid const& other);
  CMPGrid& operator=(CMPBasicGrid const& other);

  // --- grids read from a store --------------------------------------------------------------
  // The grid of a store the caller has open (and keeps open).
  explicit CMPGrid(Store const& store);
  // The grid store the description names (its class replaced by "grid"), opened through the store factory.
  explicit CMPGrid(StoreDescription const& description);
  explicit CMPGrid(FullStoreName const& name);
  // The grid store of the project, opened by its full name.
  CMPGrid(hHandle<Project> project, FullStoreName const& name);
  // The grid store of the project, opened by name and version.
  CMPGrid(hHandle<Project> project, hLCString const& name, int version);
  ~CMPGrid() override;

  // --- the property set ---------------------------------------------------------------------
  // The store has all 17 required grid properties (the two CMP-line ones are optional).
  static bool containsGrid(PropertyI const& store);
  // Replaces this grid's values by the store's grid; on any failure the grid
  // stays as it was. A store without a grid is fatal "Store %s does not
  // contain a proper grid.".
  void loadFromStore(Store const& store);
  // The grid of any property holder, read as loadFromStore reads a store's;
  // name stands for the store in the message.
  static CMPGrid fromProperties(PropertyI const& store, hString const& name);
  // Writes the 19 grid properties into the store (or any property holder),
  // each replacing one of the same name; other properties stay. Nothing is
  // flushed or closed.
  void addToStore(PropertyI& store) const;

  // --- grid stores --------------------------------------------------------------------------
  // Creates a grid store holding this grid. The description's project,
  // name and version are used, its class is replaced by "grid".
  void createGridStore(StoreDescription const& description) const;
  void createGridStore(FullStoreName const& name) const;
  // Created under the name alone: the version takes no part.
  void createGridStore(hHandle<Project> project, hLCString const& name, int version) const;
  void createGridStore(hHandle<Project> project, FullStoreName const& name) const;
  // Rewrites the grid of an existing store, in the same four forms.
  void updateGridStore(StoreDescription const& description) const;
  void updateGridStore(FullStoreName const& name) const;
  void updateGridStore(hHandle<Project> project, hLCString const& name, int version) const;
  void updateGridStore(hHandle<Project> project, FullStoreName const& name) const;

 private:
  // The default grid, to be loaded.
  CMPGrid();
  // Loads the store, then closes it.
  void myLoadAndClose(hHandle<Store> const& store);
  // Writes the grid into the store, then closes it.
  void myAddAndClose(hHandle<Store> const& store) const;
};

#endif
