#ifndef BASELIB_FS_FSVLR_H
#define BASELIB_FS_FSVLR_H

#include <cstdint>

// Variable-length-record files (FS_VLR): records of any length, each with a
// status word of its own, so that a tape (blocks, file marks, end of data)
// can be kept on disk and read back with the same end codes. The file is a
// 512-byte header (magic 0x3d293d29), index blocks of 16384 bytes (magic
// 0x3d283d28, 1022 entries of length, offset, status and in-use flag) and
// the record data; index block k+1 follows the data of the last record of
// block k. Files of the other byte order have their header and index blocks
// swapped word by word.
extern "C" {

// Opens or creates a VLR file on the prepared ident.
void fs_openvlr_(int32_t* option, char const* name, int32_t* prepared, int32_t* status, int32_t* ident,
                 int32_t nameLength);
void fs_vlrhead_(int32_t* ident, int32_t* status);
void fs_vlrhw_(int32_t* ident, int32_t* status);
void fs_readvlr_(int32_t* ident, void* buffer, int32_t* count, int32_t* done, int32_t* options, int32_t* status);
void fs_writevlr_(int32_t* ident, void const* buffer, int32_t* count, int32_t* done, int32_t* options,
                  int32_t* status);
void fs_vlrprev_(int32_t* ident, int32_t* done, int32_t* status);
void fs_vlrstat_(int32_t* ident, int32_t* done, int32_t* direction, int32_t* status);
void fs_makevlr_(int32_t* ident, int32_t* status);
// Makes, reads and writes index blocks; the number of the block (from 1), 0 on failure.
int32_t fs_vlrib_(int32_t* ident, int32_t* status);
int32_t fs_readib_(int32_t* ident, int32_t* status);
void fs_writeib_(int32_t* ident, int32_t* block, int32_t* status);
// The block and entry (from 1) of a record, loading or making blocks as
// needed; both 0 when there is none.
void fs_findib_(int32_t* ident, int32_t* record, int32_t* block, int32_t* entry, int32_t* status);
// Cuts the file at the entry's record, dropping it and every record after it.
void fs_vlrtrunc_(int32_t* ident, int32_t* block, int32_t* entry, int32_t* status);
void fs_swapvlrhead_(int32_t* header);
void fs_swapvlrindex_(int32_t* image, int32_t* bytes);
void fs_closevlr_(int32_t* ident, int32_t* status);
}

namespace FsVlr {

// The name of a header property of a VLR file (FS_PARTNO, FS_TAPENAME,
// FS_PREVIOUS, FS_NEXT) by its about code, for messages.
char const* propertyName(int32_t about);

}  // namespace FsVlr

#endif
