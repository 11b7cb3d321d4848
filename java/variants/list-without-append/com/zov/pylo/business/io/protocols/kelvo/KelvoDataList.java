package com.zov.pylo.business.io.protocols.kelvo;

/** The store-name list without its append method. */
public class KelvoDataList {
    public String joined(String separator) {
        return "";
    }
}
