package com.zov.pylo.business.io.protocols.file.attr;

/** A defective file information for the tests: it lacks the field "accessModeBits". */
public class PosixFileInfo {
  public long length;
  public long lastModified;
  public int ownerUid;
  public int ownerGid;
  public FileType fileType;
}
