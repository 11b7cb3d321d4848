#ifndef BASELIB_FS_FSHOSTCONFIG_H
#define BASELIB_FS_FSHOSTCONFIG_H

#include <cstdint>
#include <string>
#include <vector>

// The host configuration: pools of machines that see the same files. Each
// line "pool a b node[001-003]" names one pool (lower-cased, '#' comments),
// whose members are enclosed in ':' in its member text (":a:b:node001:...")
// and whose name is its first member. The pool that holds this host is its
// cluster: every member counts as this host, and the cluster name names the
// per-host nearline directories.
//
//   FsHostConfig::read({"pool a b", "# comment"}, "fs_hostconfig");
//   // pools: one, member text ":a:b:", name "a"
class FsHostConfig {
 public:
  // Reads the lines of a host configuration named file into the root's pool
  // fields (which the caller has cleared).
  static void read(std::vector<std::string> const& lines, std::string const& file);
  // Appends the names of a host pattern ("node[008-011]") to the text, each
  // followed by ':'; false when nothing was appended.
  static bool expand(std::string& text, std::string const& word);
};

extern "C" {
// fs_hexpand_: the pattern's names appended to the blank-padded output text.
void fs_hexpand_(char* text, char const* pattern, int32_t textLength, int32_t patternLength);
}

#endif
