package com.zov.pylo.testing;

import com.zov.pylo.business.io.protocols.file.attr.PosixFileInfo;

/** A subclass of the file information, so that a test can hand fillFileInfo an object of another class. */
public class DerivedFileInfo extends PosixFileInfo {}
