/*
 * Closes the decorated store and deletes it from its project, at most once to completion, whether
 * by an explicit close or by destroying a still-open decorator.
 */
#include "decorators/ScratchStoreDecorator.h"

#include <exception>

#include "framework/Project.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"
#include "utility/hLCString.h"
#include "utility/hString.h"

ScratchStoreDecorator::ScratchStoreDecorator(hHandle<Store> const& store) : StoreDecorator(store), myClosed(false) {}

ScratchStoreDecorator::~ScratchStoreDecorator() {
  if (myClosed) return;
  // Nothing may leave a destructor: a failure is reported and destruction
  // goes on.
  try {
    hString reason;
    try {
      // On success there is nothing to report.
      close();
      return;
    } catch (UtlExcept const& e) {
      reason = e.getReason();
    } catch (std::exception const& e) {
      reason = e.what();
    } catch (...) {
      reason = "unknown failure";
    }
    // The outer catch also swallows any exception raised while reporting.
    Message::error("ScratchStoreDecorator::~ScratchStoreDecorator", 0,
                   "The scratch store could not be closed and deleted: %s", reason.c_str());
  } catch (...) {
  }
}

void ScratchStoreDecorator::close() {
  if (myClosed) return;
  // Project, name and version are taken before the close, because a closed store may answer
  // differently.
  hHandle<Project> project = getProject();
  hLCString const name = getName();
  int const version = getVersion();
  StoreDecorator::close();
  if (!project->deleteStore(name, version, hLCString(), hLCString())) {
    Message::error("ScratchStoreDecorator::close", 0, "The project did not delete the scratch store %s version %d.",
                   name.c_str(), version);
  }
  // Set only after the deletion was asked, so a throw before this point leaves the destructor to
  // try again.
  myClosed = true;
}

Store& ScratchStoreDecorator::operator=(PropertyI const& properties) { return StoreDecorator::operator=(properties); }
