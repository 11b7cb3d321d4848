/*
 * Opens error.log for appending when constructed. Fatal, error and info reports all go through
 * myWrite, which writes one colon-separated line and flushes it, so each line is in the file as
 * soon as it is reported.
 */
#include "utility/LogErrorHandler.h"

#include <cstring>

LogErrorHandler::LogErrorHandler(ErrorHandler* next)
    : ErrorHandler(next), myStream("error.log", std::ios::out | std::ios::app) {}

LogErrorHandler::~LogErrorHandler() { myStream.close(); }

void LogErrorHandler::doFatal(char const* origin, int msgID, char const* text) {
  myWrite("FATAL", origin, msgID, text);
}

void LogErrorHandler::doError(char const* origin, int msgID, char const* text) {
  myWrite("ERROR", origin, msgID, text);
}

void LogErrorHandler::doInfo(char const* origin, int msgID, char const* text) { myWrite("INFO ", origin, msgID, text); }

void LogErrorHandler::myWrite(char const* level, char const* origin, int msgID, char const* text) {
  // If the file could not be opened, every line is dropped.
  if (!myStream.is_open()) return;
  // A null origin or text is written as empty.
  if (origin == nullptr) origin = "";
  if (text == nullptr) text = "";
  myStream << level << ':' << origin << ':' << msgID << ':' << text;
  std::size_t length = std::strlen(text);
  // A text that already ends in a newline gets no second one, and an empty text still ends its
  // line.
  if (length == 0 || text[length - 1] != '\n') myStream << '\n';
  myStream.flush();
}
