// Remote and nearline names.
#include "baselib/fs/FsRemote.h"

#include <sys/stat.h>

#include <cstring>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsUtil.h"
#include "utility/AsciiCase.h"

using namespace Fs;

namespace {

// A name shorter than the prefix never matches, because only as many characters as the name has
// are compared against the whole prefix.
bool startsWith(std::string const& s, char const* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// A host prefix that names this host: the path stays absolute ("/", "~") or
// becomes relative to the home directory.
std::string onThisHost(std::string const& path) {
  // An absolute or home-relative path is kept; any other path, including an empty one, is put
  // under the home directory. For example "data/x" becomes "~/data/x" and "/tmp/x" stays "/tmp/x".
  if (!path.empty() && (path[0] == '/' || path[0] == '~')) return path;
  return "~/" + path;
}

// The remote test without the final check of the remote-access switch.
bool classify(std::string& name) {
  FsRoot& root = FsRoot::get();
  // A network name "\\box\dir\f" becomes "box:dir/f". The two leading backslashes go, the first
  // remaining backslash becomes the colon, and later ones become slashes. Without a further
  // backslash only the leading pair is dropped, and the name then has no colon.
  if (startsWith(name, "\\\\")) {
    name.erase(0, 2);
    size_t first = name.find('\\');
    if (first != std::string::npos) {
      name[first] = ':';
      for (size_t k = first + 1; k < name.size(); ++k)
        if (name[k] == '\\') name[k] = '/';
    }
  }
  // "nearline:" contains a colon, so it must be excluded here before the colon split would take
  // "nearline" for a host.
  if (startsWith(name, "nearline:")) return false;
  size_t colon = name.find(':');
  if (colon == std::string::npos) return false;
  std::string written = name.substr(0, colon);
  // The host is compared lowercased and cut to 20 characters. The raw prefix is still kept in
  // written, for the pool lookup and the checks below.
  std::string host = AsciiCase::lowered(written.substr(0, 20));
  std::string path = name.substr(colon + 1);
  if (host == root.thisHost) {
    name = onThisHost(path);
    return false;
  }
  // clusterMembers holds colon-bracketed host names, and the prefix is matched as written. A pool
  // member's prefix is dropped and the path is used as it stands, without the "~/" treatment.
  if (!root.clusterMembers.empty() && root.clusterMembers.find(":" + written + ":") != std::string::npos) {
    name = path;
    return false;
  }
  // Not a host, so the name stays unchanged and counts as local. This covers a one-character
  // prefix, one over 20 characters, or one holding a slash, such as "dir/a:b".
  if (written.size() == 1 || written.size() > 20 || written.find('/') != std::string::npos) return false;
  // Here the lowercased prefix already differs from thisHost. A prefix equal to thisHost only as
  // written is still treated as this host, unless the testing switch is on, in which case it
  // counts as remote.
  if (written != root.thisHost || fsCommon().testing) return true;
  name = onThisHost(path);
  return false;
}

}  // namespace

namespace FsRemote {

// The caller's string receives any rewrite done by classify.
bool isRemote(std::string& name) { return classify(name); }

// classify rewrites its argument, so it works on a copy and the caller sees no change.
bool isRemoteName(std::string const& name) {
  std::string copy = name;
  return classify(copy);
}

// A local name with an explicit nearline prefix is rewritten into nearlineDirectory. A remote name
// carrying the prefix is mapped to nearlineRoot plus its host or pool name, but only if that
// directory exists. Refusals only add bits to status.
bool isNearline(std::string& name, int32_t& status) {
  FsRoot& root = FsRoot::get();
  if (!classify(name)) {
    // 9 and 4 are the lengths of "nearline:" and "++++".
    size_t prefix = startsWith(name, "nearline:") ? 9 : startsWith(name, "++++") ? 4 : 0;
    if (prefix != 0) {
      if (root.nearlineDirectory.empty()) {
        status |= FS_NONEARLINE;
        return false;
      }
      std::string rest = name.substr(prefix);
      // A colon left after the prefix, as in "nearline:box:x", is refused.
      if (rest.find(':') != std::string::npos) {
        status |= FS_BADNAME;
        return false;
      }
      if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
      std::string directory = root.nearlineDirectory;
      while (!directory.empty() && directory.back() == ' ') directory.pop_back();
      // The directory, with its trailing blanks removed, is joined to the rest with no separator
      // added. For example "/near/" and "nearline:/a" give "/near/a".
      name = directory + rest;
      return true;
    }
    // A name with no prefix is nearline only when it already lies under nearlineRoot and both
    // settings are present; it is not rewritten.
    return !root.nearlineDirectory.empty() && !root.nearlineRoot.empty() && startsWith(name, root.nearlineRoot.c_str());
  }
  if (root.nearlineDirectory.empty()) return false;
  // The nearline marker may appear anywhere after the host, as in "box:nearline:d".
  size_t at = name.find("nearline:");
  size_t length = 9;
  if (at == std::string::npos) {
    at = name.find("++++");
    length = 4;
  }
  if (at == std::string::npos) return false;
  // With nearlineRoot "/nl/" and name "Box:nearline:d", the host is "box". The candidate is
  // "/nl/box", or "/nl/" plus the pool's name when box is listed in that pool, and the result is
  // "/nl/box/d".
  std::string host = AsciiCase::lowered(name.substr(0, name.find(':')).substr(0, 20));
  std::string candidate = root.nearlineRoot + host;
  for (size_t g = 0; g < root.poolMembers.size(); ++g)
    if (root.poolMembers[g].find(":" + host + ":") != std::string::npos) {
      candidate = root.nearlineRoot + root.poolNames[g];
      break;
    }
  if (!pathExists(candidate)) return false;
  name = candidate + "/" + name.substr(at + length);
  return true;
}

namespace {
// The message goes on the ident's error when the ident is known, else into the root's errorText.
// It is then reported through ErFacility under code 71.
void refuse(char const* routine, std::string const& text, int32_t ident, int32_t& status) {
  status |= FS_BADNAME;
  if (FsIdent* i = FsIdent::find(ident))
    i->setError(text);
  else
    FsRoot::get().errorText = text;
  ErFacility::error(routine, 71, "%s", text.c_str());
}
}  // namespace

// The name is not consulted; only the root's allowRemote switch decides.
bool allowed(char const* routine, std::string const&, int32_t ident, int32_t& status) {
  if (FsRoot::get().allowRemote) return true;
  refuse(routine, "Remote access disabled.", ident, status);
  return false;
}

}  // namespace FsRemote

extern "C" {

// An open file (non-zero ident) answers its stored remote flag and the field is left alone.
// Otherwise the trimmed name is classified, and the rewrite is written back only if it fits the
// field.
int32_t fs_isremote_(int32_t* ident, char* name, int32_t length) {
  if (*ident != 0) return FsIdent::of(*ident).remote ? -1 : 0;
  std::string whole = FixedText::trimmed(name, length);
  bool remote = classify(whole);
  if (static_cast<int32_t>(whole.size()) <= length) FixedText::fill(name, length, whole);
  return remote ? -1 : 0;
}

// The field length is the string's current length, so a rewrite longer than the original, such as
// one given a "~/" prefix, is dropped. The terminator is copied too.
int32_t FS_isremote(int32_t ident, char* name) {
  int32_t length = static_cast<int32_t>(std::strlen(name));
  std::string whole = name;
  int32_t remote = ident != 0 ? (FsIdent::of(ident).remote ? -1 : 0) : (classify(whole) ? -1 : 0);
  // A rewritten name only ever gets shorter, except by "~/": keep what fits.
  if (ident == 0 && static_cast<int32_t>(whole.size()) <= length) std::memcpy(name, whole.c_str(), whole.size() + 1);
  return remote;
}

// Refusals are gathered in local first, so a refused name leaves the field untouched. A result too
// long for the field returns 0 with FS_BADNAME.
int32_t fs_isnearline_(char* name, int32_t*, int32_t* status, int32_t length) {
  std::string whole = FixedText::trimmed(name, length);
  int32_t local = 0;
  bool nearline = FsRemote::isNearline(whole, local);
  *status |= local;
  if (local == 0 && static_cast<int32_t>(whole.size()) <= length) FixedText::fill(name, length, whole);
  if (static_cast<int32_t>(whole.size()) > length) {
    *status |= FS_BADNAME;
    return 0;
  }
  return nearline ? -1 : 0;
}

// Without a root (find gives null), or when the host is not a pool member, the host name is echoed
// back.
void fs_getcluster_(char const* host, char* cluster, int32_t hostLength, int32_t clusterLength) {
  FsRoot* root = FsRoot::find();
  std::string name = FixedText::trimmed(host, hostLength);
  if (root != nullptr && !root->clusterMembers.empty() &&
      root->clusterMembers.find(":" + name + ":") != std::string::npos)
    FixedText::fill(cluster, clusterLength, root->thisHost);
  else
    FixedText::fill(cluster, clusterLength, name);
}
}
