#ifndef BASELIB_FS_FSLISTING_H
#define BASELIB_FS_FSLISTING_H

// Listings of the file system's open files on standard output.
extern "C" {
// The four listings in the order disk, Fortran, stream, tape.
void fs_list_();
// Open disk files with their volumes; Fortran, stream and tape files.
void fs_listd_();
void fs_listf_();
void fs_listc_();
void fs_listt_();
// The names of every open file of every class, last opened first.
void FS_listall();
}

#endif
