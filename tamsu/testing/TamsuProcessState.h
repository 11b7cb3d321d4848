#ifndef TAMSU_TESTING_TAMSUPROCESSSTATE_H
#define TAMSU_TESTING_TAMSUPROCESSSTATE_H

// Test support: the process-wide state that the Tamsu classes keep between
// calls, as a test case must find it and leave it. When made and again when
// it goes, the object closes the Qvd client and puts back what a process has
// at load: no active Qvd project and the print hook not yet installed, the
// timing switch unread, the QVDROOT/QVDPROJ defaults pending, the class-name
// table, the naming and the utility tables (naming/testing/NamingTables.h)
// to be read again. When it goes it also puts back the Qvd print hook, the
// Tamsu conversion settings and switches, the environment and the current
// directory as they were when it was made. Activation numbers go on
// growing: they are never reused in a process.
//
//   class MyTest : public testing::Test {
//     TamsuProcessState state;  // first member: made first, gone last
//   };

#include "client/Capi.h"
#include "naming/testing/NamingTables.h"
#include "qvd/Qvd.h"
#include "tamsu/CapiTam.h"
#include "tamsu/CapiTamFactory.h"
#include "tamsu/TamBuildAttribute.h"
#include "tamsu/TamClassNamesTranslator.h"
#include "tamsu/TamStore.h"
#include "tamsu/TamStoreQVD.h"
#include "tamsu/hQvdActivate.h"
#include "utility/testing/ScopedEnvironment.h"

class TamsuProcessState {
 public:
  TamsuProcessState() { asAtLoad(); }
  ~TamsuProcessState() {
    asAtLoad();
    QvdPrintf = myPrintHook;
    Capi::setHorizonTimesType(myHorizonTimesType);
    Capi::hideCapiTam9999(myEndVelocityHidden);
    TamStore::setDataConversion(myStoreConversion);
    TamStoreQVD::setDataConversion(myDatasetStoreConversion);
    TamBuildAttribute::setAttributeConversion(myAttributeConversion);
  }
  TamsuProcessState(TamsuProcessState const&) = delete;
  TamsuProcessState& operator=(TamsuProcessState const&) = delete;

 private:
  static void asAtLoad() {
    QvdExit();
    hQvdActivate::firstTime = true;
    hQvdActivate::current = -1;
    CapiTam::myCheckedTimers = false;
    CapiTam::myTimersEnabled = false;
    CapiTamFactory::myEnvironmentPending = true;
    TamClassNamesTranslator::dropTable();
    NamingTables::reset();
  }

  ScopedEnvironment myEnvironment;
  int (*const myPrintHook)(char const*, ...) = QvdPrintf;
  DataType const myHorizonTimesType = Capi::getHorizonTimesType();
  bool const myEndVelocityHidden = Capi::isCapiTam9999Hidden();
  Capi::eDataConversion const myStoreConversion = TamStore::getDataConversion();
  Capi::eDataConversion const myDatasetStoreConversion = TamStoreQVD::getDataConversion();
  Capi::eAttributeConversion const myAttributeConversion = TamBuildAttribute::getAttributeConversion();
};

#endif
