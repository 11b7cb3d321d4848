#ifndef BASELIB_FS_FSREMOTE_H
#define BASELIB_FS_FSREMOTE_H

#include <cstdint>
#include <string>

// Remote and nearline names. A name is a local path, a remote name (a host,
// a colon and a path, served on that host by a remote-file slave), or a
// nearline name ("nearline:" or "++++" and a path, or a path under the
// nearline root). The predicates classify a name and rewrite it in place into
// the form the rest of the file system uses; fs_getcluster_ names the host
// that stands for a host's pool.
//
// Remote files are served by the remote-file slave, which this system does
// not have yet: every operation on a remote name answers FS_BADNAME with an
// error report ("Remote files are not available"), never a process end.
extern "C" {

// True (-1) when the name is remote; may rewrite it (network names, this
// host's or a pool member's prefix). A non-zero ident answers its remote flag.
int32_t fs_isremote_(int32_t* ident, char* name, int32_t length);
// The value form; the rewritten name is cut at its trailing blanks.
int32_t FS_isremote(int32_t ident, char* name);
// True when the name is nearline; may rewrite it to the nearline directory.
// Adds FS_NONEARLINE or FS_BADNAME when it refuses a nearline name.
int32_t fs_isnearline_(char* name, int32_t* option, int32_t* status, int32_t length);
// This host's name when the host is a member of the local pool; else the host.
void fs_getcluster_(char const* host, char* cluster, int32_t hostLength, int32_t clusterLength);
}

namespace FsRemote {
// fs_isremote_ (ident 0) on a whole name.
bool isRemote(std::string& name);
// A remote name as it stands, without rewriting.
bool isRemoteName(std::string const& name);
// fs_isnearline_ on a whole name.
bool isNearline(std::string& name, int32_t& status);
// The answer of every remote branch until remote files are served: FS_BADNAME
// with the reason in the ident's error text (or the root's) and an error report.
void unavailable(char const* routine, std::string const& name, int32_t ident, int32_t& status);
// The space query of a remote path: zeros, with the report.
void lsinfo2(std::string const& name, double* size, double* used, double* available);
}  // namespace FsRemote

#endif
