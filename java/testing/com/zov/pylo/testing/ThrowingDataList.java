package com.zov.pylo.testing;

import com.zov.pylo.business.io.protocols.kelvo.KelvoDataList;

/** A store-name list that takes one name and raises on the next. */
public class ThrowingDataList extends KelvoDataList {
    @Override
    public void append(String name) {
        if (!getNames().isEmpty()) {
            throw new IllegalStateException("no more names");
        }
        super.append(name);
    }
}
