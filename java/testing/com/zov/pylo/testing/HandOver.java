package com.zov.pylo.testing;

import com.zov.pylo.business.io.protocols.kelvo.KelvoDataList;
import com.zov.pylo.business.io.protocols.kelvo.KelvoDatasetInfo;
import com.zov.pylo.business.io.protocols.kelvo.KelvoNativeCodeLoader;
import com.zov.pylo.business.io.protocols.kelvo.KelvoUriConfig;

/**
 * Call-backs of the native methods that hand an entry-point call to another Java thread and wait
 * for it, as a desktop application's model update does with invokeAndWait. The first call-back
 * made on one of the objects below lists the stores of the project on a new thread and waits for
 * that call (at most the wait given); the outcome tells what became of it.
 */
public final class HandOver {
    private final KelvoNativeCodeLoader loader;
    private final String host;
    private final String project;
    private final long waitMillis;
    private String outcome = "no call-back";

    public HandOver(KelvoNativeCodeLoader loader, String host, String project, long waitMillis) {
        this.loader = loader;
        this.host = host;
        this.project = project;
        this.waitMillis = waitMillis;
    }

    /** "done" and the answer of the handed call, "not done" when the wait ran out. */
    public synchronized String outcome() {
        return outcome;
    }

    private synchronized void handOnce() {
        if (!outcome.equals("no call-back")) return;
        boolean[] answer = new boolean[1];
        Thread other = new Thread(() -> answer[0] = loader.KelvoGetContents(host, project, "", new KelvoDataList()));
        other.start();
        try {
            other.join(waitMillis);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        outcome = other.isAlive() ? "not done" : "done " + answer[0];
    }

    /** A store-name list whose append hands the call over. */
    public KelvoDataList list() {
        return new KelvoDataList() {
            @Override
            public void append(String name) {
                handOnce();
                super.append(name);
            }
        };
    }

    /** An information object whose setNbElements hands the call over. */
    public KelvoDatasetInfo info() {
        return new KelvoDatasetInfo() {
            @Override
            public void setNbElements(int n) {
                handOnce();
                super.setNbElements(n);
            }
        };
    }

    /** A descriptor of the store of the project whose getDataName hands the call over. */
    public KelvoUriConfig descriptor(String store) {
        return new KelvoUriConfig(host, project, store, "seismic") {
            @Override
            public String getDataName() {
                handOnce();
                return super.getDataName();
            }
        };
    }
}
