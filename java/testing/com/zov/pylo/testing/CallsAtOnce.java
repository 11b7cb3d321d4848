package com.zov.pylo.testing;

import com.zov.pylo.business.io.protocols.kelvo.KelvoNativeCodeLoader;
import com.zov.pylo.business.io.protocols.kelvo.KelvoUriConfig;

/**
 * Loads of one trace made by several Java threads at once, for the tests of what a call waits
 * for: the threads start together, and a test can see when every one of them is inside the
 * native method.
 */
public final class CallsAtOnce {
    private static final String METHOD = "KelvoLoadAttributeF";
    private final Thread[] threads;
    private final boolean[] answers;

    /** Starts the threads, each loading trace 0 of the descriptor's TRACE (samples long). */
    public CallsAtOnce(KelvoNativeCodeLoader loader, KelvoUriConfig data, int samples, int count) {
        threads = new Thread[count];
        answers = new boolean[count];
        for (int i = 0; i < count; ++i) {
            int index = i;
            threads[i] = new Thread(() -> answers[index] = loader.KelvoLoadAttributeF(data, "TRACE",
                    new float[samples], 0, 1));
        }
        for (Thread thread : threads) thread.start();
    }

    /** True when every thread is inside the native method (its top frame). */
    public boolean allInside() {
        for (Thread thread : threads) {
            StackTraceElement[] frames = thread.getStackTrace();
            if (frames.length == 0 || !frames[0].isNativeMethod() || !frames[0].getMethodName().equals(METHOD)) {
                return false;
            }
        }
        return true;
    }

    /**
     * Waits for every thread, at most waitMillis each; the answers joined by " ", "not ended"
     * in place of a thread that did not end.
     */
    public String answers(long waitMillis) throws InterruptedException {
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < threads.length; ++i) {
            threads[i].join(waitMillis);
            if (i > 0) text.append(' ');
            text.append(threads[i].isAlive() ? "not ended" : String.valueOf(answers[i]));
        }
        return text.toString();
    }
}
