#ifndef TAMSU_QVDHELPER_H
#define TAMSU_QVDHELPER_H

// Frees the result structures that the Qvd client allocates for its caller.

struct _S_geninfo;

class QvdHelper {
 public:
  // Frees the n strings of names (C allocator) and then the array itself,
  // also when n is 0 or less; a null array is left alone.
  static void free(int n, char** names);
  // Frees the records below info that QvdBaseGetInfo built, walking by the
  // counts; info itself is its owner's, and is left counting 0 and holding
  // nothing. A null info is left alone.
  static void free(_S_geninfo* info);
};

#endif
