package com.zov.pylo.business.io.protocols.file.attr;

/** A defective FileType for the tests: a plain class without the static method valueOf(String). */
public final class FileType {
  private FileType() {}
}
