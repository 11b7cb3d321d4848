/*
 * A fatal message throws UtlExcept with the origin and text, line -1 and no file. Because doFatal
 * throws, ErrorHandler::fatal never reaches the next handler; errors and notices do nothing here.
 */
#include "utility/ExceptionErrorHandler.h"

#include "utility/UtlExcept.h"

ExceptionErrorHandler::ExceptionErrorHandler(ErrorHandler* next) : ErrorHandler(next) {}

ExceptionErrorHandler::~ExceptionErrorHandler() = default;

void ExceptionErrorHandler::doFatal(char const* origin, int, char const* text) {
  throw UtlExcept("", text, origin, -1, nullptr);
}

void ExceptionErrorHandler::doError(char const*, int, char const*) {}

void ExceptionErrorHandler::doInfo(char const*, int, char const*) {}
