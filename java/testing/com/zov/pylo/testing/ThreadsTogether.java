package com.zov.pylo.testing;

import java.util.concurrent.CyclicBarrier;
import java.util.function.IntFunction;

/** Runs the same work on several Java threads that start together, for the tests of the native libraries. */
public final class ThreadsTogether {
    private ThreadsTogether() {}

    /**
     * Starts the threads together; thread t runs work.apply(t). Returns one line per thread: what its
     * work gave, or the exception that ended it.
     */
    public static String[] run(int threads, IntFunction<String> work) throws InterruptedException {
        String[] lines = new String[threads];
        CyclicBarrier start = new CyclicBarrier(threads);
        Thread[] workers = new Thread[threads];
        for (int t = 0; t < threads; ++t) {
            final int index = t;
            workers[t] = new Thread(() -> {
                try {
                    start.await();
                    lines[index] = work.apply(index);
                } catch (Throwable e) {
                    lines[index] = e.toString();
                }
            });
            workers[t].start();
        }
        for (Thread worker : workers) worker.join();
        return lines;
    }
}
