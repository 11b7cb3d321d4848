package com.zov.pylo.testing;

import com.zov.pylo.business.io.protocols.kelvo.KelvoDatasetInfo;

/** An information object whose setProperty raises. */
public class ThrowingDatasetInfo extends KelvoDatasetInfo {
    @Override
    public void setProperty(String name, String value) {
        throw new IllegalStateException("no properties");
    }
}
