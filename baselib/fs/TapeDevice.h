#ifndef BASELIB_FS_TAPEDEVICE_H
#define BASELIB_FS_TAPEDEVICE_H

#include <sys/types.h>

#include <string>

// The one way the file system reaches a tape drive: open, close, read,
// write, fcntl and ioctl (MTIOCTOP, MTIOCGET) on its device. By default the
// calls go to the system; a program may route the device paths under a
// directory to a driver of its own (a device that is not on this machine),
// by a call only, so that nothing outside the program changes which device
// a path reaches.
namespace TapeDevice {

// A device driver: the same calls, with the system's results and errno.
class Driver {
 public:
  virtual ~Driver();
  virtual int open(char const* path, int flags, mode_t mode) = 0;
  virtual int close(int fd) = 0;
  virtual ssize_t read(int fd, void* buffer, size_t count) = 0;
  virtual ssize_t write(int fd, void const* buffer, size_t count) = 0;
  virtual int fcntl(int fd, int command, int argument) = 0;
  virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
};

// Paths under directory (a directory name, with or without a final "/") go
// to driver from now on; a null driver gives them back to the system.
void route(std::string const& directory, Driver* driver);

// The calls, sent to the driver that the path (at open) or the descriptor
// (since its open) belongs to.
int open(char const* path, int flags, mode_t mode);
int close(int fd);
ssize_t read(int fd, void* buffer, size_t count);
ssize_t write(int fd, void const* buffer, size_t count);
int fcntl(int fd, int command, int argument);
int ioctl(int fd, unsigned long request, void* argument);

}  // namespace TapeDevice

#endif
