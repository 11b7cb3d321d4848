package com.zov.pylo.business.io.protocols.kelvo;

/**
 * The native methods of kelvoaccess (libkelvoaccess.so, loaded with the
 * class). Each answers true for success. Call KelvoOpenConnection for a data
 * host, then KelvoOpenProject for a project on it, then the others; trace
 * numbers count from 0.
 */
public class KelvoNativeCodeLoader {
    static {
        System.loadLibrary("kelvoaccess");
    }

    public native boolean KelvoOpenConnection(String hostName);

    public native boolean KelvoOpenProject(String hostName, String projectName);

    public native boolean KelvoGetContents(String hostName, String projectName, String type, KelvoDataList dataList);

    public native boolean KelvoGetDataInfo(KelvoUriConfig uriConfig, KelvoDatasetInfo datasetInfo);

    public native boolean KelvoLoadAttributeI(KelvoUriConfig uriConfig, String attributeName, int[] values);

    public native boolean KelvoLoadAttributeF(KelvoUriConfig uriConfig, String attributeName, float[] values,
                                              int index, int nb);

    public native boolean KelvoLoadAttributeFromTabindexF(KelvoUriConfig uriConfig, String attributeName,
                                                          int[] indexes, int nbIndex, float[] values);
}
