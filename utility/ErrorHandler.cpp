/*
 * Links handlers into a chain: each handler registers with the RaiseError singleton when it is
 * built and deregisters when it is destroyed. Each message runs the handler's own hook and is then
 * forwarded down the chain.
 */
#include "utility/ErrorHandler.h"

#include "utility/RaiseError.h"

ErrorHandler::ErrorHandler(ErrorHandler* next) : ErrorHandler(next, false) {}

ErrorHandler::ErrorHandler(ErrorHandler* next, bool isTraceback) : myNext(next), myIsTraceback(isTraceback) {
  RaiseError::getInstance().install(this);
}

ErrorHandler::~ErrorHandler() {
  RaiseError::getInstance().uninstall(this);
  // Each destructor deletes its own next handler, so destroying the head tears down the whole
  // chain recursively.
  delete myNext;
}

void ErrorHandler::fatal(char const* origin, int msgID, char const* text) {
  doFatal(origin, msgID, text);
  if (myNext != nullptr) myNext->fatal(origin, msgID, text);
}

void ErrorHandler::error(char const* origin, int msgID, char const* text) {
  doError(origin, msgID, text);
  if (myNext != nullptr) myNext->error(origin, msgID, text);
}

void ErrorHandler::info(char const* origin, int msgID, char const* text) {
  doInfo(origin, msgID, text);
  if (myNext != nullptr) myNext->info(origin, msgID, text);
}

ErrorHandler* ErrorHandler::getNext() const { return myNext; }

void ErrorHandler::setNext(ErrorHandler* next) { myNext = next; }

bool ErrorHandler::isTraceback() const { return myIsTraceback; }
