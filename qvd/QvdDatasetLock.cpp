/*
 * Holds an exclusive fcntl write lock on a whole lock file for as long as the object lives.
 * acquire creates the file or opens the existing one, refuses anything but a plain file, then
 * blocks until the lock is granted and keeps the descriptor; the destructor closes it, which
 * releases the lock.
 */
#include "qvd/QvdDatasetLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string failure(std::string const& what, std::string const& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// The read and write bits of the folder that holds path: whoever may write
// datasets there may take their locks.
mode_t folderBits(std::string const& path) {
  std::size_t const slash = path.rfind('/');
  // "a/b/c" gives "a/b", "/c" gives "/", a bare "c" gives ".".
  std::string const folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  struct stat status;
  if (stat(folder.c_str(), &status) != 0) return 0600;
  // A folder of mode 0775 gives 0664; the owner always keeps read and write, and a folder that
  // cannot be read gives 0600.
  return (status.st_mode & 0666) | 0600;
}

}  // namespace

QvdDatasetLock::~QvdDatasetLock() {
  if (myFd >= 0) close(myFd);  // closing the file gives the lock back
}

bool QvdDatasetLock::acquire(std::string const& path, std::string& why) {
  if (myFd >= 0) {
    why = "the lock on " + path + " is taken once per object";
    return false;
  }
  int const flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  // O_EXCL tells whether this call made the file, so only a new file gets the folder's bits; an
  // existing one is reopened as it is.
  int fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
  if (fd >= 0) {
    fchmod(fd, folderBits(path));
  } else if (errno == EEXIST) {
    fd = open(path.c_str(), flags);
  }
  if (fd < 0) {
    why = failure("cannot open the lock file", path);
    return false;
  }
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    why = "the lock file " + path + " is not a plain file";
    return false;
  }
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  int result;
  while ((result = fcntl(fd, F_SETLKW, &whole)) != 0 && errno == EINTR) {
  }
  if (result != 0) {
    // why is built before close, since failure reads errno and close could change it.
    why = failure("cannot lock", path);
    close(fd);
    return false;
  }
  myFd = fd;
  return true;
}
