package com.zov.pylo.business.io.protocols.kelvo;

/** The data descriptor without getKELVOType. */
public class KelvoUriConfig {
    private final String serverHost;
    private final String project;
    private final String dataName;

    public KelvoUriConfig(String serverHost, String project, String dataName, String kelvoType) {
        this.serverHost = serverHost;
        this.project = project;
        this.dataName = dataName;
    }

    public String getProject() {
        return project;
    }

    public String getServerHost() {
        return serverHost;
    }

    public String getDataName() {
        return dataName;
    }
}
