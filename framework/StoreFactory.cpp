#include "framework/StoreFactory.h"

#include "framework/InMemoryStore.h"
#include "framework/Project.h"
#include "framework/StoreFactoryPlaceholders.h"
#include "framework/StoreImp.h"

std::list<hHandle<Store> > StoreFactory::myPushedStores;

hHandle<Store> StoreFactory::create(hHandle<Project> project) {
  if (!myPushedStores.empty()) {
    hHandle<Store> store = myPushedStores.front();
    myPushedStores.pop_front();
    return store;
  }
  switch (project->getProjectType()) {
    case ProjectType::UNITTEST:
      return hHandle<Store>(new InMemoryStore(project));
    case ProjectType::TAM:
      return StoreFactoryPlaceholders::createTamsuStore(project);
    default:
      return hHandle<Store>(new StoreImp(project));
  }
}

void StoreFactory::pushStore(hHandle<Store> store) { myPushedStores.push_back(store); }

void StoreFactory::clearStores() { myPushedStores.clear(); }
