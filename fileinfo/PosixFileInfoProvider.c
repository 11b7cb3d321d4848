/* The four static native methods of the Java class
 * com.zov.pylo.business.io.protocols.file.attr.PosixFileInfoProvider:
 *
 *   PosixFileInfoProvider.initIDs(PosixFileInfo.class);   // once, first
 *   PosixFileInfoProvider.fillFileInfo(info, "/etc/passwd");
 *   String owner = PosixFileInfoProvider.resolveUser(info.ownerUid);
 *
 * fillFileInfo describes a path with lstat (a symbolic link itself, not its
 * target); the path reaches the system in standard UTF-8, as Java's own file
 * classes give it. Every failure is a Java exception pending on return;
 * nothing here ends the virtual machine. */
#include <errno.h>
#include <jni.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "fileinfo/PosixFileInfo.h"

#define FILE_TYPE_CLASS "com/zov/pylo/business/io/protocols/file/attr/FileType"
#define FILE_TYPE_SIGNATURE "L" FILE_TYPE_CLASS ";"
#define VALUE_OF_SIGNATURE "(Ljava/lang/String;)" FILE_TYPE_SIGNATURE

/* The identifiers cached by initIDs. A complete set is published at once
 * through one pointer, so that a thread that reads the pointer sees every
 * identifier; a failed initIDs publishes nothing. */
struct CachedIDs {
  jclass fileTypeClass;   /* global reference to FileType */
  jmethodID fileTypeMethod; /* FileType.valueOf(String) */
  jclass infoClass;       /* global reference to the file-information class */
  jfieldID length_field;
  jfieldID lastMod_field;
  jfieldID ownerUid_field;
  jfieldID ownerGid_field;
  jfieldID accessModeBits_field;
  jfieldID fileType_field;
};

static struct CachedIDs* cachedIDs = NULL;

static const struct CachedIDs* current_ids(void) { return __atomic_load_n(&cachedIDs, __ATOMIC_ACQUIRE); }

/* Throws a new exception of the named class; the caller returns at once. */
static void throw_new(JNIEnv* env, const char* className, const char* message) {
  jclass type = (*env)->FindClass(env, className);
  if (type == NULL) return; /* FindClass left its own error pending */
  (*env)->ThrowNew(env, type, message);
  (*env)->DeleteLocalRef(env, type);
}

JNIEXPORT void JNICALL Java_com_zov_pylo_business_io_protocols_file_attr_PosixFileInfoProvider_initIDs(
    JNIEnv* env, jclass provider, jclass infoClass) {
  (void)provider;
  if (infoClass == NULL) {
    throw_new(env, "java/lang/NullPointerException", "initIDs: the file-information class is null");
    return;
  }
  struct CachedIDs ids;
  jclass fileType = (*env)->FindClass(env, FILE_TYPE_CLASS);
  if (fileType == NULL) return; /* NoClassDefFoundError pending */
  ids.fileTypeMethod = (*env)->GetStaticMethodID(env, fileType, "valueOf", VALUE_OF_SIGNATURE);
  if (ids.fileTypeMethod == NULL) {
    (*env)->DeleteLocalRef(env, fileType); /* NoSuchMethodError stays pending */
    return;
  }
  static const struct {
    const char* name;
    const char* signature;
    size_t offset;
  } fields[] = {
      {"length", "J", offsetof(struct CachedIDs, length_field)},
      {"lastModified", "J", offsetof(struct CachedIDs, lastMod_field)},
      {"ownerUid", "I", offsetof(struct CachedIDs, ownerUid_field)},
      {"ownerGid", "I", offsetof(struct CachedIDs, ownerGid_field)},
      {"accessModeBits", "I", offsetof(struct CachedIDs, accessModeBits_field)},
      {"fileType", FILE_TYPE_SIGNATURE, offsetof(struct CachedIDs, fileType_field)},
  };
  for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
    jfieldID id = (*env)->GetFieldID(env, infoClass, fields[i].name, fields[i].signature);
    if (id == NULL) {
      (*env)->DeleteLocalRef(env, fileType); /* NoSuchFieldError stays pending */
      return;
    }
    memcpy((char*)&ids + fields[i].offset, &id, sizeof id);
  }

  struct CachedIDs* published = (struct CachedIDs*)malloc(sizeof *published);
  ids.fileTypeClass = (jclass)(*env)->NewGlobalRef(env, fileType);
  ids.infoClass = (jclass)(*env)->NewGlobalRef(env, infoClass);
  (*env)->DeleteLocalRef(env, fileType);
  if (published == NULL || ids.fileTypeClass == NULL || ids.infoClass == NULL) {
    free(published);
    if (ids.fileTypeClass != NULL) (*env)->DeleteGlobalRef(env, ids.fileTypeClass);
    if (ids.infoClass != NULL) (*env)->DeleteGlobalRef(env, ids.infoClass);
    throw_new(env, "java/lang/OutOfMemoryError", "initIDs: no memory for the cached identifiers");
    return;
  }
  *published = ids;
  /* An earlier set stays allocated (and its references alive): a thread may
   * still be reading it. initIDs runs once in practice. */
  __atomic_store_n(&cachedIDs, published, __ATOMIC_RELEASE);
}

/* Throws java.io.IOException "<path>: <text>", the path as the Java string
 * gave it. */
static void throw_path_error(JNIEnv* env, jstring path_string, const char* text) {
  /* The JVM's own (modified UTF-8) form: the message names the path as the
   * caller wrote it, whatever its characters. */
  const char* path = (*env)->GetStringUTFChars(env, path_string, NULL);
  if (path == NULL) return; /* OutOfMemoryError pending */
  size_t n = strlen(path) + strlen(text) + 3;
  char* message = (char*)malloc(n);
  if (message == NULL) {
    (*env)->ReleaseStringUTFChars(env, path_string, path);
    throw_new(env, "java/io/IOException", text);
    return;
  }
  strcpy(message, path);
  strcat(message, ": ");
  strcat(message, text);
  (*env)->ReleaseStringUTFChars(env, path_string, path);
  throw_new(env, "java/io/IOException", message);
  free(message);
}

/* The text of the IOException for a path that has no standard UTF-8 form. */
static const char unconvertible_path[] =
    "Error: the path holds an unpaired surrogate or a null character, which no file name can hold.";

/* The path in standard UTF-8, as Java's file classes give names to the
 * system; NULL with an exception pending when it has no such form. */
static char* system_path(JNIEnv* env, jstring path_string) {
  jsize length = (*env)->GetStringLength(env, path_string);
  const jchar* units = (*env)->GetStringChars(env, path_string, NULL);
  if (units == NULL) return NULL; /* OutOfMemoryError pending */
  char* path = fsutils_utf8_of_utf16(units, (size_t)length);
  int error = errno;
  (*env)->ReleaseStringChars(env, path_string, units);
  if (path == NULL) {
    if (error == ENOMEM)
      throw_new(env, "java/lang/OutOfMemoryError", "fillFileInfo: no memory for the path");
    else
      throw_path_error(env, path_string, unconvertible_path);
  }
  return path;
}

JNIEXPORT void JNICALL Java_com_zov_pylo_business_io_protocols_file_attr_PosixFileInfoProvider_fillFileInfo(
    JNIEnv* env, jclass provider, jobject info, jstring path_string) {
  (void)provider;
  const struct CachedIDs* ids = current_ids();
  if (ids == NULL) {
    throw_new(env, "java/lang/IllegalStateException", "fillFileInfo: initIDs has not completed");
    return;
  }
  if (info == NULL || path_string == NULL) {
    throw_new(env, "java/lang/NullPointerException",
              info == NULL ? "fillFileInfo: the file information is null" : "fillFileInfo: the path is null");
    return;
  }
  /* The cached field identifiers belong to one class: another object would
   * have its memory written blindly. */
  if (!(*env)->IsInstanceOf(env, info, ids->infoClass)) {
    throw_new(env, "java/lang/IllegalArgumentException",
              "fillFileInfo: the file information is not of the class given to initIDs");
    return;
  }

  char* path = system_path(env, path_string);
  if (path == NULL) return;
  struct stat status;
  errno = 0;
  int rc = lstat(path, &status);
  int error = errno;
  free(path);
  if (rc != 0) {
    /* Nothing is filled from a status that was not read. */
    throw_path_error(env, path_string, get_error_msg(error));
    return;
  }

  jstring typeName = (*env)->NewStringUTF(env, fsutils_file_type_name(status.st_mode));
  if (typeName == NULL) return; /* OutOfMemoryError pending */
  jobject type = (*env)->CallStaticObjectMethod(env, ids->fileTypeClass, ids->fileTypeMethod, typeName);
  if ((*env)->ExceptionCheck(env)) {
    /* valueOf refused the name: the fields stay as they were. */
    (*env)->DeleteLocalRef(env, typeName);
    return;
  }
  (*env)->DeleteLocalRef(env, typeName);

  (*env)->SetLongField(env, info, ids->length_field, (jlong)status.st_size);
  (*env)->SetLongField(env, info, ids->lastMod_field, (jlong)status.st_mtime);
  /* Ids above 2147483647 keep their 32 bits: Java sees them negative. */
  (*env)->SetIntField(env, info, ids->ownerUid_field, (jint)status.st_uid);
  (*env)->SetIntField(env, info, ids->ownerGid_field, (jint)status.st_gid);
  (*env)->SetIntField(env, info, ids->accessModeBits_field, (jint)status.st_mode);
  (*env)->SetObjectField(env, info, ids->fileType_field, type);
  (*env)->DeleteLocalRef(env, type);
}

JNIEXPORT jstring JNICALL Java_com_zov_pylo_business_io_protocols_file_attr_PosixFileInfoProvider_resolveUser(
    JNIEnv* env, jclass provider, jint uid) {
  (void)provider;
  char* name = fsutils_copy_user_name(uid);
  if (name == NULL) {
    char decimal[FSUTILS_DECIMAL_SIZE];
    return (*env)->NewStringUTF(env, fsutils_decimal(uid, decimal));
  }
  jstring result = (*env)->NewStringUTF(env, name);
  free(name);
  return result;
}

JNIEXPORT jstring JNICALL Java_com_zov_pylo_business_io_protocols_file_attr_PosixFileInfoProvider_resolveGroup(
    JNIEnv* env, jclass provider, jint gid) {
  (void)provider;
  char* name = fsutils_copy_group_name(gid);
  if (name == NULL) return NULL;
  jstring result = (*env)->NewStringUTF(env, name);
  free(name);
  return result;
}
