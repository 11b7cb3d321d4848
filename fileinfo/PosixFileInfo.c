/* The C functions of fsutils: user and group names, error texts and the file
 * type names (see PosixFileInfo.h). */
#include "fileinfo/PosixFileInfo.h"

#include <errno.h>
#include <stdint.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* The names of the file types, as the constants of the Java FileType. */
static const char FT_REG[] = "RegularFile";
static const char FT_DIR[] = "Directory";
static const char FT_LNK[] = "SymbolicLink";
static const char FT_BLK[] = "SpecialBlock";
static const char FT_CHR[] = "SpecialCharacter";
static const char FT_FIFO[] = "SpecialFIFO";
static const char FT_SOCK[] = "Socket";
static const char FT_UNKNOWN[] = "Unknown";

const char* fsutils_file_type_name(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return FT_REG;
    case S_IFDIR:
      return FT_DIR;
    case S_IFLNK:
      return FT_LNK;
    case S_IFBLK:
      return FT_BLK;
    case S_IFCHR:
      return FT_CHR;
    case S_IFIFO:
      return FT_FIFO;
    case S_IFSOCK:
      return FT_SOCK;
    default:
      return FT_UNKNOWN;
  }
}

char* fsutils_decimal(int id, char* out) {
  snprintf(out, FSUTILS_DECIMAL_SIZE, "%d", id);
  return out;
}

const char* getUserName(int uid) {
  struct passwd* entry = getpwuid((uid_t)uid);
  if (entry != NULL && entry->pw_name != NULL) return entry->pw_name;
  /* No entry: the id in decimal, sized for any 32-bit value; the caller owns it. */
  char* text = (char*)malloc(FSUTILS_DECIMAL_SIZE);
  if (text == NULL) return NULL;
  return fsutils_decimal(uid, text);
}

const char* getGroupName(int gid) {
  struct group* entry = getgrgid((gid_t)gid);
  return entry != NULL ? entry->gr_name : NULL;
}

const char* get_error_msg(int errnum) {
  switch (errnum) {
    case ENOENT:
      return "Error: a component of path does not name an existing file or path is an empty string.";
    case EIO:
      return "Error: an error occurred while reading from the file system.";
    case EACCES:
      return "Error: a component of the path prefix denies search permission.";
    case ENOTDIR:
      return "Error: a component of the path prefix is not a directory.";
    case EINVAL:
      return "Error: the path argument names a file that is not a symbolic link.";
    case ENAMETOOLONG:
      return "Error: the length of a pathname or a pathname component exceeds system limits.";
    case ELOOP:
      return "Error: a loop exists in symbolic links encountered during resolution of the path argument.";
    case EOVERFLOW:
      return "Error: the file size in bytes or the number of blocks allocated to the file or the file serial number "
             "cannot be represented correctly.";
    default:
      return "Error: an unknown error occurred.";
  }
}

/* Buffers beyond this size are not tried: a database entry never needs them. */
#define FSUTILS_BUFFER_LIMIT ((size_t)1 << 24)

/* One re-entrant look-up of id with the working buffer: the result of the
 * *_r call, and in *name the name found (inside buffer) or NULL. */
typedef int (*name_lookup)(int id, char* buffer, size_t size, const char** name);

static int look_up_user(int id, char* buffer, size_t size, const char** name) {
  struct passwd entry;
  struct passwd* found = NULL;
  int rc = getpwuid_r((uid_t)id, &entry, buffer, size, &found);
  *name = rc == 0 && found != NULL ? found->pw_name : NULL;
  return rc;
}

static int look_up_group(int id, char* buffer, size_t size, const char** name) {
  struct group entry;
  struct group* found = NULL;
  int rc = getgrgid_r((gid_t)id, &entry, buffer, size, &found);
  *name = rc == 0 && found != NULL ? found->gr_name : NULL;
  return rc;
}

/* A copy of the name that the look-up finds for id. The working buffer starts
 * at the system's hint when it gives one and doubles while the look-up says
 * ERANGE. */
static char* copy_name(int id, int sizeHint, name_lookup lookUp) {
  long hint = sysconf(sizeHint);
  size_t size = hint > 0 && hint < 1048576 ? (size_t)hint : 1024;
  for (;;) {
    char* buffer = (char*)malloc(size);
    if (buffer == NULL) return NULL;
    const char* name = NULL;
    int rc = lookUp(id, buffer, size, &name);
    char* copy = NULL;
    if (name != NULL) {
      size_t n = strlen(name) + 1;
      copy = (char*)malloc(n);
      if (copy != NULL) memcpy(copy, name, n);
    }
    free(buffer);
    if (rc != ERANGE || size >= FSUTILS_BUFFER_LIMIT) return copy;
    size *= 2;
  }
}

char* fsutils_copy_user_name(int uid) { return copy_name(uid, _SC_GETPW_R_SIZE_MAX, look_up_user); }

char* fsutils_copy_group_name(int gid) { return copy_name(gid, _SC_GETGR_R_SIZE_MAX, look_up_group); }

char* fsutils_utf8_of_utf16(const unsigned short* units, size_t count) {
  /* At most three bytes a unit (a pair of units makes four). */
  if (count > (SIZE_MAX - 1) / 3) {
    errno = ENOMEM;
    return NULL;
  }
  char* out = (char*)malloc(count * 3 + 1);
  if (out == NULL) {
    errno = ENOMEM;
    return NULL;
  }
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      /* A high surrogate followed by a low one is one character. */
      if (c > 0xDBFF || i + 1 == count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) {
        free(out);
        errno = EILSEQ;
        return NULL;
      }
      c = 0x10000 + ((c - 0xD800) << 10) + ((uint32_t)units[i + 1] - 0xDC00);
      ++i;
    }
    if (c == 0) {
      free(out);
      errno = EILSEQ;
      return NULL;
    }
    if (c < 0x80) {
      out[n++] = (char)c;
    } else if (c < 0x800) {
      out[n++] = (char)(0xC0 | (c >> 6));
      out[n++] = (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out[n++] = (char)(0xE0 | (c >> 12));
      out[n++] = (char)(0x80 | ((c >> 6) & 0x3F));
      out[n++] = (char)(0x80 | (c & 0x3F));
    } else {
      out[n++] = (char)(0xF0 | (c >> 18));
      out[n++] = (char)(0x80 | ((c >> 12) & 0x3F));
      out[n++] = (char)(0x80 | ((c >> 6) & 0x3F));
      out[n++] = (char)(0x80 | (c & 0x3F));
    }
  }
  out[n] = '\0';
  return out;
}
