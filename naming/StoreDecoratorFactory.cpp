#include "naming/StoreDecoratorFactory.h"

#include "framework/AttributeSelectDecorator.h"
#include "framework/Store.h"

hHandle<Store> StoreDecoratorFactory::addAttributeSelect(hHandle<Store> store,
                                                         hHandle<AttributeSelectDecorator>& decorator) {
  hHandle<AttributeSelectDecorator> made(new AttributeSelectDecorator(store));
  decorator = made;
  hHandle<Store> top;
  top.assign(made);
  return top;
}
