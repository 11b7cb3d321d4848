#ifndef QVD_QVDLOG_H
#define QVD_QVDLOG_H

// The Qvd client's log lines: each is formatted into qvdErrorString (its
// first 128 bytes cleared first), its code stored into qvdErrorNo, and the
// print hook QvdPrintf called with ("QVD %s\n", the line) when one is
// installed. The codes and markers are those listed in Qvd.h.
//
//   QvdLog::write(QvdLog::error, "%E Not existing version : %s %s %s", type, version, ident);
class QvdLog {
 public:
  static constexpr int info = 0;     // "%I" lines and a few unmarked notices
  static constexpr int warning = 1;  // "%W" lines
  static constexpr int plain = 1;    // unmarked complaints
  static constexpr int error = 8;    // "%E" lines

  // Writes one log line of code; returns code.
  static int write(int code, char const* format, ...) __attribute__((format(printf, 2, 3)));
  // The client's own printer: the formatted text on standard output.
  static int print(char const* format, ...);
};

#endif
