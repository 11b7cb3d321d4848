package com.zov.pylo.business.io.protocols.kelvo;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * What a data item holds, as the native side describes it: the number of
 * elements, key and data attributes with their kinds (1 integer, 2
 * floating point), statistics and properties. Every call is also recorded
 * as one line, in order.
 */
public class KelvoDatasetInfo {
    private int nbElements = -1;
    private final List<String> keyAttributes = new ArrayList<>();
    private final List<String> attributes = new ArrayList<>();
    private final Map<String, String> properties = new LinkedHashMap<>();
    private final List<String> calls = new ArrayList<>();

    public void setNbElements(int n) {
        nbElements = n;
        calls.add("setNbElements " + n);
    }

    public void addAttributeName(String name, int kind) {
        attributes.add(name);
        calls.add("addAttributeName " + name + " " + kind);
    }

    public void addKeyAttributeName(String name, int kind) {
        keyAttributes.add(name);
        calls.add("addKeyAttributeName " + name + " " + kind);
    }

    public void addStatisticOnAttribute(String name, float minimum, float maximum) {
        calls.add("addStatisticOnAttribute " + name + " " + minimum + " " + maximum);
    }

    public void setProperty(String name, String value) {
        properties.put(name, value);
        calls.add("setProperty " + name + "=" + value);
    }

    public int getNbElements() {
        return nbElements;
    }

    public List<String> getKeyAttributes() {
        return keyAttributes;
    }

    public List<String> getAttributes() {
        return attributes;
    }

    public String getProperty(String name) {
        return properties.get(name);
    }

    /** The recorded calls, one a line. */
    public String calls() {
        return String.join("\n", calls);
    }
}
