package com.zov.pylo.business.io.protocols.file.attr;

/** The type of a file, from the file-type bits of its POSIX status. */
public enum FileType {
  RegularFile,
  Directory,
  SymbolicLink,
  SpecialBlock,
  SpecialCharacter,
  SpecialFIFO,
  Socket,
  Unknown
}
