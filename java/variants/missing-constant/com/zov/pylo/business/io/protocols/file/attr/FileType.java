package com.zov.pylo.business.io.protocols.file.attr;

/** A defective FileType for the tests: it lacks the constant Socket, so valueOf("Socket") throws. */
public enum FileType {
  RegularFile,
  Directory,
  SymbolicLink,
  SpecialBlock,
  SpecialCharacter,
  SpecialFIFO,
  Unknown
}
