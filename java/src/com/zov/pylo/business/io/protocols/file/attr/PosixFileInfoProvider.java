package com.zov.pylo.business.io.protocols.file.attr;

/** The native file-information methods of libfsutils. initIDs runs once, before fillFileInfo. */
public final class PosixFileInfoProvider {
  static {
    System.loadLibrary("fsutils");
  }

  private PosixFileInfoProvider() {}

  /** Caches the identifiers of FileType and of the fields of infoClass. */
  public static native void initIDs(Class<?> infoClass);

  /** Fills info from the status of path (a symbolic link is described itself). */
  public static native void fillFileInfo(PosixFileInfo info, String path) throws java.io.IOException;

  /** The user's name, or the id in decimal when the user database has no entry. */
  public static native String resolveUser(int uid);

  /** The group's name, or null when the group database has no entry. */
  public static native String resolveGroup(int gid);
}
