package com.zov.pylo.testing;

import com.zov.pylo.business.io.protocols.kelvo.KelvoDataList;
import com.zov.pylo.business.io.protocols.kelvo.KelvoDatasetInfo;
import com.zov.pylo.business.io.protocols.kelvo.KelvoNativeCodeLoader;
import com.zov.pylo.business.io.protocols.kelvo.KelvoUriConfig;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import java.util.function.Function;

/**
 * Calls the native methods of kelvoaccess from several Java threads at once, as the application
 * does, for the tests of the library: a mix of every method over the stores of one project, good
 * calls and failing ones, each answer compared with the answer of the same call made alone.
 */
public final class KelvoCallThreads {
    private KelvoCallThreads() {}

    /**
     * The mix over the named stores (each with an attribute TRACE of length samples per trace,
     * traces traces, and an integer attribute INLINE) of the project on the host, and a store that
     * does not exist. Each call gives its answer and what it wrote as one text.
     */
    static List<Function<KelvoNativeCodeLoader, String>> mix(
            String host, String project, String[] stores, int traces, int samples) {
        List<Function<KelvoNativeCodeLoader, String>> calls = new ArrayList<>();
        calls.add(l -> "" + l.KelvoOpenConnection(host));
        calls.add(l -> "" + l.KelvoOpenProject(host, project));
        calls.add(l -> {
            KelvoDataList list = new KelvoDataList();
            return l.KelvoGetContents(host, project, "seismic", list) + " " + list.joined(",");
        });
        List<String> named = new ArrayList<>(Arrays.asList(stores));
        named.add("missing");
        for (String store : named) {
            KelvoUriConfig data = new KelvoUriConfig(host, project, store, "seismic");
            calls.add(l -> {
                KelvoDatasetInfo info = new KelvoDatasetInfo();
                return l.KelvoGetDataInfo(data, info) + " " + info.calls();
            });
            int[][] ranges = {{0, 1}, {traces - 2, 2}, {traces / 2, 1}, {traces, 1}, {-1, -1}};
            for (int[] range : ranges) {
                calls.add(l -> {
                    float[] values = new float[traces * samples + 1];
                    Arrays.fill(values, -99);
                    return l.KelvoLoadAttributeF(data, "TRACE", values, range[0], range[1])
                            + " " + Arrays.toString(values);
                });
            }
            calls.add(l -> {
                int[] values = new int[traces];
                Arrays.fill(values, -9);
                return l.KelvoLoadAttributeI(data, "INLINE", values) + " " + Arrays.toString(values);
            });
            calls.add(l -> {
                float[] values = new float[3 * samples];
                Arrays.fill(values, -99);
                int[] indexes = {traces - 1, 0, traces - 1};
                return l.KelvoLoadAttributeFromTabindexF(data, "TRACE", indexes, 3, values)
                        + " " + Arrays.toString(values);
            });
        }
        return calls;
    }

    /**
     * Makes every call of the mix once on this thread, then starts the threads together; each
     * makes rounds calls of the mix in an order of its own. Returns one line per thread: "ok"
     * and the number of calls when every answer was the one of the call alone, else the first
     * call that differed; a thread that failed gives its exception. The first line of the result
     * is the answers alone, joined by " | ".
     */
    public static String[] run(KelvoNativeCodeLoader loader, String host, String project, String[] stores,
            int traces, int samples, int threads, int rounds) throws InterruptedException {
        List<Function<KelvoNativeCodeLoader, String>> calls = mix(host, project, stores, traces, samples);
        String[] alone = new String[calls.size()];
        for (int i = 0; i < alone.length; ++i) alone[i] = calls.get(i).apply(loader);
        String[] lines = new String[threads + 1];
        lines[0] = String.join(" | ", alone);
        String[] outcomes = ThreadsTogether.run(threads, index -> {
            Random order = new Random(index);
            for (int round = 0; round < rounds; ++round) {
                int which = order.nextInt(calls.size());
                String got = calls.get(which).apply(loader);
                if (!got.equals(alone[which])) {
                    return "call " + which + " gave '" + got + "' instead of '" + alone[which] + "'";
                }
            }
            return "ok " + rounds;
        });
        System.arraycopy(outcomes, 0, lines, 1, threads);
        return lines;
    }
}
