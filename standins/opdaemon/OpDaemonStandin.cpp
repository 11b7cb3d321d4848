// The operator-daemon stand-in.
#include "standins/opdaemon/OpDaemonStandin.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsImage.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtMemory.h"
#include "baselib/comm/oc/OcState.h"

namespace {

// The first header word of every frame; readFrame turns down any frame whose header does not start
// with it.
constexpr int32_t magic = 1313131313;
// The message codes: connection messages and their accept answer on the service port, then
// operator messages, log lines, requests and SS requests on the channel.
constexpr int32_t connectionMessage = 24, accepted = 1001, operatorMessage = 6, logLine = 21, request = 11,
                  ssRequest = 27;

// Reads exactly n bytes and retries after a signal interrupts the read. It returns false at end of
// stream or on an error, so a frame cut short counts as a broken connection.
bool readAll(int fd, void* buffer, size_t n) {
  char* p = static_cast<char*>(buffer);
  while (n > 0) {
    ssize_t got = ::read(fd, p, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

// Sends exactly n bytes. MSG_NOSIGNAL makes a write to a closed peer return an error instead of
// raising SIGPIPE.
bool writeAll(int fd, void const* buffer, size_t n) {
  char const* p = static_cast<char const*>(buffer);
  while (n > 0) {
    ssize_t put = ::send(fd, p, n, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

// One frame: its code and body words.
bool readFrame(int fd, int32_t& code, std::vector<int32_t>& body) {
  // The header words are magic, body size in bytes, code and a fourth word that is not checked
  // here. A size below 0 or above 64 << 20 bytes is turned down before anything is allocated.
  int32_t header[4];
  if (!readAll(fd, header, sizeof header) || header[0] != magic || header[1] < 0 || header[1] > (64 << 20))
    return false;
  code = header[2];
  // The body is sized in whole words, rounded up: a 10-byte body gives (10 + 3) / 4 = 3 words, and
  // its last two bytes stay zero.
  body.assign(static_cast<size_t>(header[1] + 3) / 4, 0);
  return readAll(fd, body.data(), static_cast<size_t>(header[1]));
}

bool writeFrame(int fd, int32_t code, int32_t const* body, int32_t nbytes) {
  // The fourth header word is always written as 1. An empty body sends the header alone.
  int32_t header[4] = {magic, nbytes, code, 1};
  return writeAll(fd, header, sizeof header) && (nbytes == 0 || writeAll(fd, body, static_cast<size_t>(nbytes)));
}

// Reads text element k of structure id into a 512-byte field, then trims it with FixedText.
std::string text(int32_t id, int32_t k) {
  char field[512];
  ss_gettext_(field, sizeof field, &id, &k);
  return FixedText::trimmed(field, sizeof field);
}

void setText(int32_t id, int32_t k, std::string const& value) {
  ss_puttext_(&id, &k, value.data(), static_cast<int32_t>(value.size()));
}

std::string joined(std::vector<std::string> const& items, char const* separator) {
  std::string all;
  for (size_t i = 0; i < items.size(); ++i) all += (i > 0 ? separator : "") + items[i];
  return all;
}

// Returns a reference to word id + k of ih, so callers can both read element k and assign it.
int32_t& at(int32_t id, int32_t k) { return ih[id + k]; }

// The structure of an image under the workspace root.
int32_t rebuilt(std::vector<int32_t> const& body) {
  // Builds the structure under a fresh workspace root from the body words, starting at offset 0.
  // handshake and answer remove it with ss_remove_ once they are done with it.
  int32_t root = ss_init_();
  int32_t offset = 0, words = static_cast<int32_t>(body.size());
  return ss_locate_(body.data(), &offset, &root, &words);
}

// Flattens the structure tree into a body.
std::vector<int32_t> image(int32_t id) {
  // Allocates a scratch area of the structure's size, flattens the structure into it, copies the
  // words out and frees the area, so the returned vector owns its words.
  int32_t size = ss_size_(&id);
  int32_t base = ut_walloc_(&size);
  ss_unlocate_(&id, &base);
  std::vector<int32_t> words(&ih[base], &ih[base] + size);
  ut_wfree_(&base);
  return words;
}

}  // namespace

OpDaemonStandin::OpDaemonStandin(std::string const& script, std::string const& logFile) : myLog(logFile) {
  // A missing or unreadable script leaves the stream failed, so the loop never runs and every
  // setting keeps its default.
  std::ifstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    // Blank lines and lines whose first word starts with '#' are skipped. A verb not in the list
    // below is ignored.
    if (verb.empty() || verb[0] == '#') continue;
    std::string rest;
    // rest is the line after the verb, without its leading blanks. Numeric verbs take atoi of it,
    // so text that is not a number gives 0.
    std::getline(words >> std::ws, rest);
    if (verb == "drop-handshake") myDropHandshake = std::atoi(rest.c_str());
    else if (verb == "drop-after-request") myDropAfter = std::atoi(rest.c_str());
    else if (verb == "delay") myDelay = std::atoi(rest.c_str());
    else if (verb == "silent") mySilent = true;
    else if (verb == "partial-accept") myPartialAccept = std::atoi(rest.c_str());
    else if (verb == "no-connect-back") myNoConnectBack = true;
    else if (verb == "drive") myDrives.values.push_back(std::atoi(rest.c_str()));
    else if (verb == "label") myLabels.values.push_back(rest);
    else if (verb == "status") myStatuses.values.push_back(std::atoi(rest.c_str()));
    else if (verb == "refuse") myRefusal = rest;
    else if (verb == "accept-code") myAcceptCode = std::atoi(rest.c_str());
    else if (verb == "reply-code") myReplyCode = std::atoi(rest.c_str());
    else if (verb == "space") {
      std::istringstream entries(rest);
      std::string entry;
      while (entries >> entry) mySpace.push_back(entry);
    } else if (verb == "choice") {
      std::istringstream values(rest);
      Choice c;
      values >> c.choice;
      // "16" alone sets withReply false because the second extraction fails, and reply keeps its
      // default; "16 4" sets reply 4 and withReply true.
      c.withReply = static_cast<bool>(values >> c.reply);
      myChoices.values.push_back(c);
    }
  }
}

void OpDaemonStandin::log(std::string const& line) {
  if (myLog.empty()) return;
  // The file is opened and closed again for every line, so each line is written out before the
  // call returns.
  std::ofstream out(myLog, std::ios::app);
  out << line << '\n';
}

int OpDaemonStandin::listen() {
  // Tries an IPv6 socket first, with IPV6_V6ONLY cleared so IPv4 clients can reach it too, and
  // falls back to IPv4 when no IPv6 socket can be made.
  myListener = ::socket(AF_INET6, SOCK_STREAM, 0);
  bool six = myListener >= 0;
  if (!six) myListener = ::socket(AF_INET, SOCK_STREAM, 0);
  if (myListener < 0) return -1;
  int on = 1;
  ::setsockopt(myListener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_storage address{};
  socklen_t length;
  if (six) {
    int off = 0;
    ::setsockopt(myListener, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    auto& a = reinterpret_cast<sockaddr_in6&>(address);
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    length = sizeof a;
  } else {
    auto& a = reinterpret_cast<sockaddr_in&>(address);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    length = sizeof a;
  }
  // The zeroed address binds port 0, so the kernel picks a free port; getsockname then reads that
  // port back for the caller.
  if (::bind(myListener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(myListener, 16) != 0)
    return -1;
  if (::getsockname(myListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
  return six ? ntohs(reinterpret_cast<sockaddr_in6&>(address).sin6_port)
             : ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port);
}

void OpDaemonStandin::serve() {
  for (;;) {
    pollfd fds[2] = {{myListener, POLLIN, 0}, {myChannel, POLLIN, 0}};
    // The channel entry is only handed to poll while myChannel is open.
    int n = ::poll(fds, myChannel >= 0 ? 2 : 1, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      int fd = ::accept(myListener, nullptr, nullptr);
      if (fd >= 0) handshake(fd);
    }
    // Any event on the channel, hang-up and error included, goes to answer, whose failed read
    // closes the channel.
    if (myChannel >= 0 && fds[1].revents != 0) answer(myChannel);
  }
}

// Reads one frame from a new connection. On every path the connection is either closed or kept in
// myHeld.
void OpDaemonStandin::handshake(int fd) {
  int32_t code = 0;
  std::vector<int32_t> body;
  if (!readFrame(fd, code, body)) {
    log("broken connection message");
    ::close(fd);
    return;
  }
  if (code != connectionMessage) {
    log("unexpected code " + std::to_string(code) + " on the service port");
    ::close(fd);
    return;
  }
  int32_t process = rebuilt(body);
  log("connect back=" + text(process, 5) + " port=" + std::to_string(at(process, 15)) +
      " remote=" + std::to_string(at(process, 16)) + " user=" + text(process, 9) + " pid=" +
      std::to_string(at(process, 10)) + " program=" + text(process, 14));
  // Precedence: drop-handshake comes first and counts down once per connection, then silent, then
  // partial-accept, then the full answer.
  if (myDropHandshake > 0) {
    --myDropHandshake;
    log("dropped the handshake");
    ::close(fd);
  } else if (mySilent) {
    // A held descriptor stays open and unanswered, so the client sees neither an answer nor a
    // close.
    myHeld.push_back(fd);
  } else if (myPartialAccept > 0) {
    int32_t header[4] = {magic, 0, myAcceptCode, 1};
    // Sends at most the 16 header bytes; for example, partial-accept 6 sends the magic word and
    // the first two bytes of the size word.
    writeAll(fd, header, std::min<size_t>(static_cast<size_t>(myPartialAccept), sizeof header));
    log("answered in part");
    myHeld.push_back(fd);
  } else {
    writeFrame(fd, myAcceptCode, nullptr, 0);
    ::close(fd);
    // A channel is opened only after a full answer with code 1001, so another accept-code or
    // no-connect-back answers without connecting back.
    if (!myNoConnectBack && myAcceptCode == accepted) connectBack(process);
  }
  ss_remove_(&process);
}

bool OpDaemonStandin::connectBack(int32_t process) {
  std::string where = text(process, 5);
  int32_t port = at(process, 15);
  int fd = -1;
  // Port 0 means text 5 is a local socket path, cut to fit sun_path with its NUL; otherwise it is
  // a host name resolved with getaddrinfo.
  if (port == 0) {
    fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, where.c_str(), sizeof address.sun_path - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      fd = -1;
    }
  } else {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(where.c_str(), std::to_string(port).c_str(), &hints, &found) == 0) {
      // Tries each resolved address in turn until one connects.
      for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, SOCK_STREAM, 0);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
          ::close(fd);
          fd = -1;
        }
      }
      ::freeaddrinfo(found);
    }
  }
  if (fd < 0) {
    log("could not connect back to " + where);
    return false;
  }
  // The new channel replaces the old one, which is closed, so only one channel is served at a
  // time.
  if (myChannel >= 0) ::close(myChannel);
  myChannel = fd;
  return true;
}

std::string OpDaemonStandin::describe(int32_t req) {
  // Word 5 of a request is its type and word 6 its payload structure, 0 when there is none.
  int32_t type = at(req, 5), p = at(req, 6);
  std::string line = "request " + std::to_string(type) + " text=" + text(req, 10);
  if (p == 0) return line + " payload=none";
  switch (type) {
    case 2:
      return line + " label=" + text(p, 4) + " access=" + std::to_string(at(p, 5)) + " type=" + text(p, 6) +
             " a=" + std::to_string(at(p, 9)) + " b=" + std::to_string(at(p, 10));
    case 7:
      return line + " label=" + text(p, 4) + " drive=" + std::to_string(at(p, 5)) + " a=" +
             std::to_string(at(p, 8)) + " b=" + std::to_string(at(p, 9));
    case 8:
    case 9:
    case 10:
      return line + " drive=" + std::to_string(at(p, 4)) + " label=" + text(p, 5) + " a=" +
             std::to_string(at(p, 8)) + " b=" + std::to_string(at(p, 9));
    case 13:
      return line + " mb=" + std::to_string(at(p, 4)) + " areas=" + joined(OcState::textArray(p, 6), ",") + " area=" + text(p, 7);
    case 22: {
      std::vector<std::string> options;
      int32_t k = 7;
      // Element 7 is an array of sub-structures, indexed from 1; each option is logged as its
      // texts 4 and 5 joined by a colon.
      int32_t n = ss_asize_(&p, &k);
      for (int32_t i = 1; i <= n; ++i) {
        int32_t s = ss_getnth_(&p, &k, &i);
        options.push_back(text(s, 4) + ":" + text(s, 5));
      }
      return line + " scope=" + std::to_string(at(p, 4)) + " brief=" + text(p, 5) + " lines=" +
             joined(OcState::textArray(p, 6), "|") + " options=" + joined(options, ",");
    }
    default:
      return line + " payload=" + std::to_string(ss_slength_(&p));
  }
}

void OpDaemonStandin::fill(int32_t req) {
  int32_t type = at(req, 5), p = at(req, 6);
  // Type 26 has nothing to fill: a refuse line sets word 16 to -1 and text 17 to the refusal text,
  // and without one the request goes back unchanged.
  if (type == 26) {
    if (!myRefusal.empty()) {
      at(req, 16) = -1;
      setText(req, 17, myRefusal);
    }
    return;
  }
  if (p == 0) return;
  switch (type) {
    case 2: {
      // The mount answer takes its drive from the drive lines (default 3); its label is the one
      // asked for (text 4) when no label line gives a non-empty one.
      at(p, 7) = myDrives.next(3);
      std::string label = myLabels.next("");
      setText(p, 8, label.empty() ? text(p, 4) : label);
      break;
    }
    case 7:
    case 8:
    case 9:
    case 10:
      // These types draw on the same drive list as the mount answer, so the drives advance across
      // both kinds of answer.
      at(p, 6) = myStatuses.next(0);
      at(p, 7) = myDrives.next(3);
      break;
    case 13:
      at(p, 5) = myStatuses.next(0);
      if (!mySpace.empty()) {
        // Allocates element 6 as an empty array, then stores each space entry at index 1, 2 and so
        // on; without space lines element 6 stays as the request had it.
        int32_t k = 6, zero = 0;
        ss_alloc_(&p, &k, &zero);
        for (size_t i = 0; i < mySpace.size(); ++i) {
          int32_t n = static_cast<int32_t>(i) + 1;
          ss_putatext_(&p, &k, &n, mySpace[i].data(), static_cast<int32_t>(mySpace[i].size()));
        }
      }
      break;
    case 22: {
      // Without choice lines, the default Choice answers choice 16 with reply 1.
      Choice const c = myChoices.next(Choice());
      at(p, 8) = c.choice;
      if (c.withReply) {
        int32_t format = 1;
        // The reply goes into a new one-integer list that the payload adopts, so it travels in the
        // image sent back; element 9 holds the list's id.
        int32_t list = ir_new_(&format);
        int32_t reply = c.reply;
        ir_puti_(&list, &reply);
        ss_adopt_(&list, &p);
        at(p, 9) = list;
      }
      break;
    }
    default:
      break;
  }
}

void OpDaemonStandin::answer(int fd) {
  int32_t code = 0;
  std::vector<int32_t> body;
  // A frame that cannot be read ends the channel; serve then polls the listener alone until the
  // next connect-back.
  if (!readFrame(fd, code, body)) {
    log("channel closed");
    ::close(fd);
    myChannel = -1;
    return;
  }
  int32_t id = rebuilt(body);
  if (code == operatorMessage) {
    log("message text=" + text(id, 4) + " host=" + text(id, 5));
  } else if (code == logLine) {
    log("log stamp=" + std::to_string(at(id, 5)) + " file=" + text(id, 6) + " text=" + text(id, 4));
  } else if (code == request || code == ssRequest) {
    log(describe(id));
    // The count is never reset, so it runs across channels: drop-after-request N closes the
    // channel instead of answering the Nth request since start.
    ++myRequests;
    if (myRequests == myDropAfter) {
      log("dropped after the request");
      ::close(fd);
      myChannel = -1;
      ss_remove_(&id);
      return;
    }
    // The delay blocks the whole loop, so new connections wait as well.
    if (myDelay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(myDelay));
    fill(id);
    std::vector<int32_t> reply = image(id);
    // The reply goes out under reply-code when it is set, otherwise under the request's type, with
    // a body of 4 bytes per word.
    writeFrame(fd, myReplyCode != 0 ? myReplyCode : at(id, 5), reply.data(), static_cast<int32_t>(4 * reply.size()));
  } else {
    log("unexpected code " + std::to_string(code));
  }
  // Each structure rebuilt from a frame is removed before answer returns.
  ss_remove_(&id);
}
