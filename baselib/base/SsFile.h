#ifndef BASELIB_BASE_SSFILE_H
#define BASELIB_BASE_SSFILE_H

#include <cstdint>

// Structure files: a structure tree of the workspace written to a file and
// read back into the workspace of this or another process. The file is a
// word image of the tree in which every id is replaced by a file position
// (words counted from 1, the record at position P starting at byte
// (P - 1) x word size), in the byte order of the writer; a reader of the
// other byte order swaps. The ss_ routines work on the 32-bit workspace with
// 4-byte file words, the s8_ twins on the 64-bit workspace with 8-byte file
// words; s8_export32_ and s8_import32_ write and read the 4-byte layout from
// the 64-bit workspace.
//
// A file is reached through an attachment, a structure that names the file
// and holds the idents of the file being read and of the new version being
// written (the name with ".bak" appended). The low four bits of the options
// are the mode: 1 create (the new version only), 2 read (deferred members of
// SD arrays stay in the file), 4 update (read the file, write a new
// version), 8 read all (deferred members are read too); bit 0x400000 opens
// the file being read with the file system's bypass option. Committing
// closes the files; when a new version was written it takes the name, and
// in update mode the old file stays beside it with ".pre" appended.
//
//   int32_t root = ss_init_(), mode = 4;
//   int32_t a = ss_attach_(&root, &mode, name, length);   // 0: a file did not open
//   int32_t tree = ss_import_(&root, &a);
//   ...change the tree...
//   ss_export_(&tree, &a);
//   ss_commit_(&a);                                       // name.pre: the old version
//
// A file comes from outside: reading trusts nothing in it. Every position,
// length and array type is checked against the file before anything is
// built, each array record may be read once, each structure has one owner
// at most, and nothing outside the file is read. A bad file fails the call
// ("Bad structure file ...") and nothing of it is built. Failures of one
// call (a write or a rename that fails, a file that does not open for
// ss_inputopt_) fail the call through the message facility.
extern "C" {

// The attachment under the parent, or 0 when a file did not open.
int32_t ss_attach_(int32_t* parent, int32_t* options, char const* name, int32_t nameLength);
int64_t s8_attach_(int64_t* parent, int32_t* options, char const* name, int32_t nameLength);
// Reads the tree at the top of the file under the parent: its id.
int32_t ss_import_(int32_t* parent, int32_t* attachment);
int64_t s8_import_(int64_t* parent, int64_t* attachment);
// The same from a file of the 4-byte layout.
int64_t s8_import32_(int64_t* parent, int64_t* attachment);
// Writes the tree of the structure as the new version.
void ss_export_(int32_t* id, int32_t* attachment);
void s8_export_(int64_t* id, int64_t* attachment);
// The same in the 4-byte layout (i4(*) and r4(*) arrays become int(*) and
// float(*) arrays; SD arrays cannot be written).
void s8_export32_(int64_t* id, int64_t* attachment);
// Closes the files, puts a new version in place and removes the attachment.
void ss_commit_(int32_t* attachment);
void s8_commit_(int64_t* attachment);
// Attach in read-all mode under the root, import, commit: the tree's id in
// result. A file that does not open fails the call (the 64-bit form reports
// an error and gives 0; with option bit 0x10 it reads the 4-byte layout).
void ss_inputopt_(char const* name, int32_t* options, int32_t* result, int32_t nameLength);
void s8_inputopt_(char const* name, int32_t* options, int64_t* result, int32_t nameLength);
// Frees the import's position table of the attachment.
void ss_rmdoloc_(int32_t* attachment);
void s8_rmdoloc_(int64_t* attachment);

// A file cache on the stream file of an ident, under the parent: two
// windows of 8192 file words, refilled from the word asked for, the one used
// longest ago first. A read copies count words from word offset (from 0) of
// the file into the destination; a read of more than 8191 words goes
// straight to the file. SS_ caches read 4-byte words, S8_ caches 8-byte
// words (S8_cacheread32 reads 4-byte words through an S8_ cache). A seek that
// fails or a read that brings too few words fails the call.
int32_t SS_cacheopen(int32_t parent, int32_t ident);
int64_t S8_cacheopen(int64_t parent, int32_t ident);
void SS_cacheread(int32_t cache, int64_t offset, int32_t count, void* destination);
void S8_cacheread(int64_t cache, int64_t offset, int32_t count, void* destination);
void S8_cacheread32(int64_t cache, int64_t offset, int32_t count, void* destination);
}

#endif
