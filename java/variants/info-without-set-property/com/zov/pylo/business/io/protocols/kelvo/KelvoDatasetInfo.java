package com.zov.pylo.business.io.protocols.kelvo;

import java.util.ArrayList;
import java.util.List;

/** The information object without setProperty; the other four are recorded. */
public class KelvoDatasetInfo {
    private final List<String> calls = new ArrayList<>();

    public void setNbElements(int n) {
        calls.add("setNbElements " + n);
    }

    public void addAttributeName(String name, int kind) {
        calls.add("addAttributeName " + name + " " + kind);
    }

    public void addKeyAttributeName(String name, int kind) {
        calls.add("addKeyAttributeName " + name + " " + kind);
    }

    public void addStatisticOnAttribute(String name, float minimum, float maximum) {
        calls.add("addStatisticOnAttribute " + name + " " + minimum + " " + maximum);
    }

    public String calls() {
        return String.join("\n", calls);
    }
}
