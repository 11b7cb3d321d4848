#ifndef UTILITY_MESSAGEHANDLING_H
#define UTILITY_MESSAGEHANDLING_H

class ErrorHandler;

// A scoped handler chain: builds handlers over next from the option bits and
// installs them; its end destroys the whole chain, next included (giving a
// next handler hands its ownership to the scope).
//
// Option bits, built in this order so that a message walks log, exception,
// print, next: 1 printing handler, 16 exception handler, 2 log handler.
// MessageHandling(16, nullptr) is a quiet scope: a fatal message raises
// UtlExcept without printing, errors and notices vanish.
class MessageHandling {
 public:
  enum Option { optionPrint = 1, optionLog = 2, optionException = 16 };

  MessageHandling(int options, ErrorHandler* next);
  ~MessageHandling();

  MessageHandling(MessageHandling const&) = delete;
  MessageHandling& operator=(MessageHandling const&) = delete;

 private:
  ErrorHandler* myTop;
};

#endif
