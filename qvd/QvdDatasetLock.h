#ifndef QVD_QVDDATASETLOCK_H
#define QVD_QVDDATASETLOCK_H

#include <string>

// An exclusive lock on one dataset of a server folder, held from acquire
// until the object goes: the replace and the deletion of a dataset read,
// merge and write it under this lock, so that two writers (in two
// processes, or on two hosts that share the folder) never lose each
// other's tables. It is an fcntl lock on a lock file beside the dataset,
// which is made when missing (with the folder's read and write bits) and
// is never removed, since a writer waiting on it holds it open.
//
//   QvdDatasetLock lock;
//   if (!lock.acquire(folder + "/VI.v1.alice.lck", why)) return QvdReply::failed;
//   ... read, merge, write ...
class QvdDatasetLock {
 public:
  QvdDatasetLock() = default;
  ~QvdDatasetLock();
  QvdDatasetLock(QvdDatasetLock const&) = delete;
  QvdDatasetLock& operator=(QvdDatasetLock const&) = delete;

  // Waits for the lock on the file path (made when missing; a link or
  // anything but a plain file is refused); false with why set when it
  // cannot be had. Once per object.
  bool acquire(std::string const& path, std::string& why);

 private:
  int myFd = -1;
};

#endif
