/*
 * Builds a handler chain from the option bits over the handler the caller passes in, each new
 * handler wrapping the previous top, and deletes the top handler when the scope ends.
 */
#include "utility/MessageHandling.h"

#include <cstdio>

#include "utility/ExceptionErrorHandler.h"
#include "utility/LogErrorHandler.h"
#include "utility/PrintErrorHandler.h"

MessageHandling::MessageHandling(int options, ErrorHandler* next) : myTop(next) {
  if (options & optionPrint) myTop = new PrintErrorHandler(myTop);
  if (options & optionException) myTop = new ExceptionErrorHandler(myTop);
  if (options & optionLog) myTop = new LogErrorHandler(myTop);

  // Bits other than the three known ones are only reported, in hex: options 1|32|256 leave 0x120
  // here, and bit 1 still builds the printing handler.
  unsigned rest = static_cast<unsigned>(options) & ~static_cast<unsigned>(optionPrint | optionException | optionLog);
  if (rest != 0) {
    std::printf("MessageHandling:: Unrecognised options 0x%x\n", rest);
    std::fflush(stdout);
  }
}

MessageHandling::~MessageHandling() { delete myTop; }
