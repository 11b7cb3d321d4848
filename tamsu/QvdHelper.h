#ifndef TAMSU_QVDHELPER_H
#define TAMSU_QVDHELPER_H

// Frees the result structures that the Qvd client allocates for its caller.

class QvdHelper {
 public:
  // Frees the n strings of names (C allocator) and then the array itself,
  // also when n is 0 or less; a null array is left alone.
  static void free(int n, char** names);
};

#endif
