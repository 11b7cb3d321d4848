/*
 * Implements the validation gate that every merge method shares. addStore and setReverse are
 * refused once the merge is validated. Validation runs the subclass's myDoValidateStores at most
 * once until reset. reset clears the budget and the flag but keeps the direction.
 */
#include "decorators/MergeMethodBase.h"

#include "utility/Message.h"

namespace Merge {

MergeMethodBase::MergeMethodBase() : myCacheMegabytes(0), myValidated(false), myReverse(false) {}

MergeMethodBase::~MergeMethodBase() {}

void MergeMethodBase::addStore(hHandle<Store> store) {
  if (myValidated) {
    Message::fatal("MergeMethodBase::addStore", 0, "Cannot add stores after we've validated everything!");
  }
  myDoAddStore(store);
}

void MergeMethodBase::setReverse(bool reverse) {
  if (myValidated) {
    Message::fatal("MergeMethodBase::setReverse", 0, "Cannot set reverse mode after we've validated everything!");
  }
  myReverse = reverse;
}

void MergeMethodBase::reset() {
  myDoReset();
  myCacheMegabytes = 0;
  myValidated = false;
}

void MergeMethodBase::validateStores() { myValidateStores(); }

void MergeMethodBase::validateStores() const { const_cast<MergeMethodBase*>(this)->myValidateStores(); }

void MergeMethodBase::myValidateStores() {
  if (myValidated) return;
  // The flag is set only after the call returns, so a fatal report that unwinds out of it leaves
  // the merge unvalidated, and the next query tries again.
  myDoValidateStores();
  myValidated = true;
}

void MergeMethodBase::setCacheMegabytes(unsigned int megabytes) { myCacheMegabytes = megabytes; }

unsigned int MergeMethodBase::getCacheMegabytes() const { return myCacheMegabytes; }

bool MergeMethodBase::isValidated() const { return myValidated; }

bool MergeMethodBase::isReverse() const { return myReverse; }

}  // namespace Merge
