package com.zov.pylo.business.io.protocols.file.attr;

/** What the POSIX status of one path says; filled by PosixFileInfoProvider.fillFileInfo. */
public class PosixFileInfo {
  /** The size in bytes. */
  public long length;
  /** The time of the last data modification, in seconds since the epoch. */
  public long lastModified;
  public int ownerUid;
  public int ownerGid;
  /** The whole mode word: file-type bits and permission bits. */
  public int accessModeBits;
  public FileType fileType;
}
