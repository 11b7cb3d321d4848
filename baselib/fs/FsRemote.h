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
// Remote files are served by the remote-file slave of their host (FsSlave):
// the fs_rf routines below turn each operation into one request. A remote
// name while remote access is switched off answers FS_BADNAME with an error
// report, never a process end.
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

// --- requests to the slave of a remote file's host --------------------------
// Names are host:path texts; status words are the slave's, unchanged.
// True (-1) when the remote file exists.
int32_t fs_rfexist_(char const* name, int32_t length);
void fs_rfmkdir_(char const* name, int32_t* status, int32_t length);
// Renames within one host (the new name's host, when given, is ignored).
void fs_rfmv_(int32_t* scope, char const* oldName, char const* newName, int32_t* status, int32_t oldLength,
              int32_t newLength);
// The lock state of a remote file, as the local query answers it.
int32_t fs_rfislock_(char const* name, int32_t* kind, int32_t length);
void fs_rflockit_(int32_t* ident, int32_t* status);
void fs_rfunlockit_(int32_t* ident, int32_t* status);
// Total, used and available space in kilobytes of the remote file system.
void fs_rflsinfo2_(char const* name, double* total, double* used, double* available, int32_t length);
// A property of an open remote file (ident not 0) or of a named one, as a new item list; 0 when none.
int32_t fs_rfgetinfo_(int32_t* ident, char const* name, int32_t* about, int32_t length);
void fs_rfrm_(int32_t* option, char const* name, int32_t* status, int32_t length);
// Sets a property of an open remote file (ident not 0 or -1) or of a named one.
void fs_rfsetinfo_(char const* name, int32_t* ident, int32_t* about, int32_t* list, int32_t* status, int32_t length);
// Closes at the slave; a status of 1 frees the slot and the open count.
void fs_rfclose_(int32_t* ident, int32_t* option, int32_t* status);
// The outcome of the file's asynchronous transfer.
void fs_rfwaitio_(int32_t* ident, int32_t* done, int32_t* status);
// The remote branches of read, write and partial read.
void fs_rfread_(int32_t* ident, int32_t* record, void* buffer, int32_t* count, int32_t* done, int32_t* options,
                int32_t* status);
void fs_rfwrite_(int32_t* ident, int32_t* record, void const* buffer, int32_t* count, int32_t* done,
                 int32_t* options, int32_t* status);
void fs_rfpartialr_(int32_t* ident, int32_t* offset, int32_t* nbytes, int32_t* first, int32_t* last, void* buffer,
                    int32_t* done, int32_t* status);
}

namespace FsRemote {
// fs_isremote_ (ident 0) on a whole name.
bool isRemote(std::string& name);
// A remote name as it stands, without rewriting.
bool isRemoteName(std::string const& name);
// fs_isnearline_ on a whole name.
bool isNearline(std::string& name, int32_t& status);
// False, with FS_BADNAME and the report "Remote access disabled.", when
// remote names are not served (FS_ALLOWRF off).
bool allowed(char const* routine, std::string const& name, int32_t ident, int32_t& status);
// True when the slave's host has the other byte order.
bool hostSwaps(std::string const& host);
}  // namespace FsRemote

// Opens a remote file (name host:path, rewritten to host:the slave's path)
// on the prepared ident; the ident out is the local ident of the file. An
// FS_FORTRAN file is opened through a local copy (fs_rffort_).
void fs_rfopen_(int32_t option, std::string& name, int32_t* recordLength, int32_t* size, int32_t& prepared,
                int32_t* ident, int32_t* status);
// fs_rfopen_ of a tape mounted on the drive of the name's host.
void fs_rfopendrv_(int32_t option, std::string& name, int32_t drive, int32_t* recordLength, int32_t* size,
                   int32_t& prepared, int32_t* ident, int32_t* status);

#endif
