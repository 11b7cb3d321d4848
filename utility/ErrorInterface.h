#ifndef UTILITY_ERRORINTERFACE_H
#define UTILITY_ERRORINTERFACE_H

// What every receiver of messages offers: the raiser and each handler of its
// chains take a message as origin (class name, two colons, method name), a
// message code and the formatted text.
class ErrorInterface {
 public:
  virtual ~ErrorInterface() = default;
  virtual void fatal(char const* origin, int msgID, char const* text) = 0;
  virtual void error(char const* origin, int msgID, char const* text) = 0;
  virtual void info(char const* origin, int msgID, char const* text) = 0;
};

#endif
