package com.zov.pylo.business.io.protocols.kelvo;

import java.util.ArrayList;
import java.util.List;

/** The list that receives store names, one append each. */
public class KelvoDataList {
    private final List<String> names = new ArrayList<>();

    public void append(String name) {
        names.add(name);
    }

    public List<String> getNames() {
        return names;
    }

    /** The names joined by the separator. */
    public String joined(String separator) {
        return String.join(separator, names);
    }
}
