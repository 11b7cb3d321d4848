/*
 * Prints the process stack for fatal messages only. Errors and infos get empty handlers, and next
 * is handed to the ErrorHandler base.
 */
#include "utility/TracebackErrorHandler.h"

#include "utility/hUtl.h"

TracebackErrorHandler::TracebackErrorHandler(ErrorHandler* next) : ErrorHandler(next, true) {}

TracebackErrorHandler::~TracebackErrorHandler() = default;

void TracebackErrorHandler::doFatal(char const*, int, char const*) { hUtl::printStack(); }

void TracebackErrorHandler::doError(char const*, int, char const*) {}

void TracebackErrorHandler::doInfo(char const*, int, char const*) {}
