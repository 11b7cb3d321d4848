/*
 * Implements the state that every selection item shares. Each getter returns what its setter
 * stored; only setTolerance does more, calling the doNewTolerance hook first.
 */
#include "decorators/SelectOperatorBase.h"

// Type and class are left for the concrete operator; they start as a select
// operator of no kind the collection knows, so that nothing reads an
// undefined value.
SelectOperatorBase::SelectOperatorBase()
    : myTolerance(0.0), myOperatorType(static_cast<OperatorType>(0)), myOperatorClass(SELECTION), myDebugMode(false) {}

SelectOperatorBase::~SelectOperatorBase() {}

void SelectOperatorBase::setOperatorName(hString const& name) { myOperatorName = name; }

hString const& SelectOperatorBase::getOperatorName() const { return myOperatorName; }

void SelectOperatorBase::setTolerance(double tolerance) {
  // The hook runs before the value is kept, so inside it getTolerance still gives the old value.
  // It is called even when the value does not change.
  doNewTolerance(myTolerance, tolerance);
  myTolerance = tolerance;
}

double SelectOperatorBase::getTolerance() const { return myTolerance; }

void SelectOperatorBase::setOperatorType(OperatorType type) { myOperatorType = type; }

SelectOperatorBase::OperatorType SelectOperatorBase::getOperatorType() const { return myOperatorType; }

void SelectOperatorBase::setOperatorClass(OperatorClass operatorClass) { myOperatorClass = operatorClass; }

SelectOperatorBase::OperatorClass SelectOperatorBase::getOperatorClass() const { return myOperatorClass; }

void SelectOperatorBase::setDebugMode(bool debug) { myDebugMode = debug; }

bool SelectOperatorBase::getDebugMode() const { return myDebugMode; }

// Duplicates and blank names are not checked.
void SelectOperatorBase::addAttribute(hUCString const& name) { myAttributeNames.push_back(name); }

int SelectOperatorBase::getNumAttributes() const { return static_cast<int>(myAttributeNames.size()); }

hUCString const& SelectOperatorBase::getAttributeName(int position) const {
  // position must be from 0 to getNumAttributes() - 1; operator[] does no range check.
  return myAttributeNames[static_cast<std::vector<hUCString>::size_type>(position)];
}

// Returns a copy, so later addAttribute calls do not change it.
std::vector<hUCString> SelectOperatorBase::getAllAttributeNames() const { return myAttributeNames; }

// The default hook ignores both values.
void SelectOperatorBase::doNewTolerance(double, double) {}
