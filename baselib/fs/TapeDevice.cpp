// The tape device calls and their routing to drivers.
#include "baselib/fs/TapeDevice.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace TapeDevice {

Driver::~Driver() = default;

namespace {

// byDirectory keys always end in "/", so a route for "/dev/t" matches "/dev/t/0" but not
// "/dev/tape". byDescriptor records which driver opened each descriptor.
struct Routes {
  std::mutex lock;
  std::map<std::string, Driver*> byDirectory;  // directory ending in "/"
  std::map<int, Driver*> byDescriptor;
};

Routes& routes() {
  static Routes* r = new Routes;  // lives to the process end: descriptors may outlive statics
  return *r;
}

// The first key, in map order, that is a prefix of the path wins. With nested routes "/a/" sorts
// before "/a/b/", so "/a/b/x" goes to the driver of "/a/".
Driver* ofPath(char const* path) {
  Routes& r = routes();
  std::lock_guard<std::mutex> hold(r.lock);
  std::string const p = path;
  for (auto const& entry : r.byDirectory)
    if (p.compare(0, entry.first.size(), entry.first) == 0) return entry.second;
  return nullptr;
}

Driver* ofDescriptor(int fd) {
  Routes& r = routes();
  std::lock_guard<std::mutex> hold(r.lock);
  auto found = r.byDescriptor.find(fd);
  return found == r.byDescriptor.end() ? nullptr : found->second;
}

}  // namespace

void route(std::string const& directory, Driver* driver) {
  std::string key = directory;
  // The "/" is added so a name given with or without it yields one key. An empty name becomes "/",
  // which every absolute path matches.
  if (key.empty() || key.back() != '/') key += '/';
  Routes& r = routes();
  std::lock_guard<std::mutex> hold(r.lock);
  if (driver == nullptr)
    r.byDirectory.erase(key);
  else
    r.byDirectory[key] = driver;
}

int open(char const* path, int flags, mode_t mode) {
  Driver* driver = ofPath(path);
  if (driver == nullptr) return ::open(path, flags, mode);
  // Only a descriptor the driver returns (0 or more) is recorded. Later calls on it go to that
  // driver even if the route changes.
  int fd = driver->open(path, flags, mode);
  if (fd >= 0) {
    Routes& r = routes();
    std::lock_guard<std::mutex> hold(r.lock);
    r.byDescriptor[fd] = driver;
  }
  return fd;
}

int close(int fd) {
  Driver* driver = ofDescriptor(fd);
  if (driver == nullptr) return ::close(fd);
  {
    Routes& r = routes();
    std::lock_guard<std::mutex> hold(r.lock);
    // The entry is dropped before the driver's close, so the descriptor goes to the system
    // afterwards, whatever the close answers.
    r.byDescriptor.erase(fd);
  }
  return driver->close(fd);
}

ssize_t read(int fd, void* buffer, size_t count) {
  Driver* driver = ofDescriptor(fd);
  // A descriptor not opened through a driver goes to the system call, as in each call below.
  return driver == nullptr ? ::read(fd, buffer, count) : driver->read(fd, buffer, count);
}

ssize_t write(int fd, void const* buffer, size_t count) {
  Driver* driver = ofDescriptor(fd);
  return driver == nullptr ? ::write(fd, buffer, count) : driver->write(fd, buffer, count);
}

int fcntl(int fd, int command, int argument) {
  Driver* driver = ofDescriptor(fd);
  return driver == nullptr ? ::fcntl(fd, command, argument) : driver->fcntl(fd, command, argument);
}

int ioctl(int fd, unsigned long request, void* argument) {
  Driver* driver = ofDescriptor(fd);
  return driver == nullptr ? ::ioctl(fd, request, argument) : driver->ioctl(fd, request, argument);
}

}  // namespace TapeDevice
