/*
 * Each builder creates its decorator with new, holds it in a typed hHandle named made, runs any
 * set-up step, and only then turns it into the Store top through myTop, or through myHandOut,
 * which also sets the caller's typed handle. Because nothing of the caller's changes before that
 * last step, a failure in a constructor or in a set-up step leaves the caller's store and typed
 * handle as they were, and made deletes the half-built decorator. removeDecorator asks a decorator
 * to release the store it wraps; removeAllDecorators repeats this until the handle it gets back is
 * the one it passed in.
 */
#include "naming/StoreDecoratorFactory.h"

#include "decorators/AttributeMappingDecorator.h"
#include "decorators/BinDecorator.h"
#include "decorators/BindStoreDecorator.h"
#include "decorators/ConcatStoreDecorator.h"
#include "decorators/GatherStoreDecorator.h"
#include "decorators/InfillStoreDecorator.h"
#include "decorators/MergeStoreDecorator.h"
#include "decorators/RestoreMuteDecorator.h"
#include "decorators/ScratchStoreDecorator.h"
#include "decorators/SelectOperatorCollection.h"
#include "decorators/SelectStoreDecorator.h"
#include "decorators/SortStoreDecorator.h"
#include "framework/AttributeSelectDecorator.h"
#include "framework/StoreDecorator.h"
#include "utility/Message.h"
#include "utility/hFilename.h"

hHandle<Store> StoreDecoratorFactory::addAttributeMapping(hHandle<Store> store, hFilename const& mapFile) {
  hHandle<AttributeMappingDecorator> made(new AttributeMappingDecorator(store));
  try {
    // Compiles the expressions of the map file; a file that is absent or fails to parse raises
    // from the decorator itself.
    made->processExpression(mapFile);
  } catch (...) {
    // The caller keeps its store: the half-built decorator must not close it.
    made->forgetState();
    // Rethrows the original failure, so the caller sees the decorator's own method and reason.
    throw;
  }
  return myTop(made);
}

hHandle<Store> StoreDecoratorFactory::addInfill(hHandle<Store> store) {
  // The false argument is passed as it stands; with it, each group is padded over its own range
  // and the decorator reports pad limits of 0, 0, 0.
  return myTop(hHandle<InfillStoreDecorator>(new InfillStoreDecorator(store, false)));
}

hHandle<Store> StoreDecoratorFactory::addBin(hHandle<Store> store, Binner const& binner, Attribute const& attribute) {
  hHandle<BinDecorator> made(new BinDecorator(store));
  // open runs before the top is made, so when it fails, made deletes the decorator and the
  // caller's handle to the store is all that remains.
  made->open(binner, attribute);
  return myTop(made);
}

hHandle<Store> StoreDecoratorFactory::addMerge(hHandle<Store> store, unsigned int cacheMegabytes, bool ascending) {
  return myTop(hHandle<MergeStoreDecorator>(new MergeStoreDecorator(store, cacheMegabytes, ascending)));
}

hHandle<Store> StoreDecoratorFactory::addRestoreMute(hHandle<Store> store) {
  return myTop(hHandle<RestoreMuteDecorator>(new RestoreMuteDecorator(store)));
}

hHandle<Store> StoreDecoratorFactory::addScratch(hHandle<Store> store) {
  // A local typed handle that is dropped on return, so the returned top is the decorator's only
  // holder (count 1).
  hHandle<ScratchStoreDecorator> scratch;
  return addDecorator(store, scratch);
}

hHandle<Store> StoreDecoratorFactory::addGather(hHandle<Store> store) {
  return myTop(hHandle<GatherStoreDecorator>(new GatherStoreDecorator(store)));
}

hHandle<Store> StoreDecoratorFactory::addConcat(hHandle<Store> store) {
  return myTop(hHandle<ConcatStoreDecorator>(new ConcatStoreDecorator(store)));
}

hHandle<Store> StoreDecoratorFactory::addConcat(hHandle<Store> store, hHandle<ConcatStoreDecorator>& decorator) {
  return addDecorator(store, decorator);
}

hHandle<Store> StoreDecoratorFactory::addAttributeSelect(hHandle<Store> store,
                                                         hHandle<AttributeSelectDecorator>& decorator) {
  return addDecorator(store, decorator);
}

hHandle<Store> StoreDecoratorFactory::addSort(hHandle<Store> store, hHandle<SortStoreDecorator>& decorator) {
  return addDecorator(store, decorator);
}

hHandle<Store> StoreDecoratorFactory::addBind(hHandle<Store> store, hHandle<BindStoreDecorator>& decorator) {
  return addDecorator(store, decorator);
}

hHandle<Store> StoreDecoratorFactory::addSelect(hHandle<Store> store, hHandle<SelectStoreDecorator>& decorator) {
  // A new collection on each call, so two select decorators built over one store never share
  // operators.
  hHandle<SelectOperatorCollection> collection(new SelectOperatorCollection);
  hHandle<SelectStoreDecorator> made(new SelectStoreDecorator(store, collection));
  return myHandOut(made, decorator);
}

hHandle<Store> StoreDecoratorFactory::addOffloadCrosslines(hHandle<Store>, unsigned int, StoreDescription*) {
  Message::fatal("StoreDecoratorFactory::addOffloadDCrosslinesDecorator", 0, "Not supported ... no Hesk available!");
}

hHandle<Store> StoreDecoratorFactory::addOffloadGather(hHandle<Store>, unsigned int, StoreDescription*) {
  Message::fatal("StoreDecoratorFactory::addOffloadGatherDecorator", 0, "Not supported ... no Hesk available!");
}

hHandle<Store> StoreDecoratorFactory::removeDecorator(hHandle<Store> store) {
  // store.get() on an empty handle fails with "Trying to get a NULL pointer" before the cast is
  // tried.
  StoreDecorator* decorator = dynamic_cast<StoreDecorator*>(store.get());
  // After this the decorator holds no store, so any later read through it fails in the handle.
  if (decorator != nullptr) return decorator->releaseDecoratedStore();
  // A handle to the same object, so the caller can tell that no decorator was removed by comparing
  // pointers.
  return store;
}

hHandle<Store> StoreDecoratorFactory::removeAllDecorators(hHandle<Store> store) {
  hHandle<Store> current(store);
  hHandle<Store> previous;
  // Each pass strips one decorator. For a select over a scratch over a concat over store S, three
  // passes return the scratch, the concat and S, and the fourth returns S itself, which ends the
  // loop; a decorator met that gave its store up earlier returns an empty handle, and the next
  // pass fails on it.
  for (;;) {
    previous = current;
    current = removeDecorator(previous);
    // Pointers are compared rather than handles, because removeDecorator returns a new handle even
    // when it removes nothing.
    if (current.get() == previous.get()) return current;
  }
}
