package com.zov.pylo.business.io.protocols.kelvo;

/** The data descriptor: the data host, project and store of one data item. */
public class KelvoUriConfig {
    private final String serverHost;
    private final String project;
    private final String dataName;
    private final String kelvoType;

    public KelvoUriConfig(String serverHost, String project, String dataName, String kelvoType) {
        this.serverHost = serverHost;
        this.project = project;
        this.dataName = dataName;
        this.kelvoType = kelvoType;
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

    public String getKELVOType() {
        return kelvoType;
    }
}
