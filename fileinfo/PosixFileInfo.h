#ifndef FILEINFO_POSIXFILEINFO_H
#define FILEINFO_POSIXFILEINFO_H

/*
 * The C face of fsutils, the small library that gives the Java application
 * the POSIX file status of a path (see PosixFileInfoProvider.c for the Java
 * side). It needs the C library alone. Besides the four native methods it
 * exports these three functions for native callers:
 *
 *   const char* name = getUserName(uid);   // a name, or the id in decimal
 *   const char* group = getGroupName(gid); // a name, or NULL
 *   const char* text = get_error_msg(ENOENT);
 *
 * The names come from the user and group databases through getpwuid and
 * getgrgid (not re-entrant: one caller at a time).
 */

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FSUTILS_EXPORT __attribute__((visibility("default")))

/* The user's name (in the user database's own storage, overwritten by the next
 * look-up), or, when the database has no entry for uid, a newly allocated text
 * of uid in decimal that the caller frees; NULL only when that allocation
 * fails. */
FSUTILS_EXPORT const char* getUserName(int uid);

/* The group's name (in the group database's own storage), or NULL when the
 * database has no entry for gid. */
FSUTILS_EXPORT const char* getGroupName(int gid);

/* The fixed text for an error number of reading a file's status or a symbolic
 * link; "Error: an unknown error occurred." for any other number. */
FSUTILS_EXPORT const char* get_error_msg(int errnum);

/* --- inside the library only ------------------------------------------------ */

/* The name of the file type of a mode word (its S_IFMT bits), as the Java
 * enumeration FileType spells its constants. */
const char* fsutils_file_type_name(mode_t mode);

/* A newly allocated copy of the user's name, read through the re-entrant
 * look-up (several Java threads resolve names at once); NULL when the database
 * has no entry for uid, cannot be read, or memory runs out. The caller frees
 * it. */
char* fsutils_copy_user_name(int uid);

/* The same for the group database and gid. */
char* fsutils_copy_group_name(int gid);

/* A newly allocated, NUL-terminated copy of a text of count UTF-16 code
 * units in standard UTF-8, the form in which Java's own file classes hand
 * names to the system: a character outside the basic plane (a surrogate
 * pair) becomes one four-byte sequence, not the two three-byte halves of the
 * JVM's modified UTF-8. NULL with errno EILSEQ when the text holds a
 * surrogate without its partner or a NUL character (no name can hold one),
 * with ENOMEM when memory runs out. The caller frees it. */
char* fsutils_utf8_of_utf16(const unsigned short* units, size_t count);

/* Writes the id in decimal ("%d") into out, which holds at least
 * FSUTILS_DECIMAL_SIZE bytes; returns out. */
#define FSUTILS_DECIMAL_SIZE 12
char* fsutils_decimal(int id, char* out);

#ifdef __cplusplus
}
#endif

#endif
