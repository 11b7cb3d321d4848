package com.zov.pylo.testing;

import com.zov.pylo.business.io.protocols.file.attr.PosixFileInfoProvider;
import java.util.Arrays;
import java.util.concurrent.CyclicBarrier;

/** Resolves user and group ids in several Java threads at once, for the tests of libfsutils. */
public final class NameResolutionThreads {
  private NameResolutionThreads() {}

  /**
   * Starts the threads together; each resolves every uid (resolveUser) and then every gid
   * (resolveGroup, null written "<null>") in each round. Returns one line per thread: its answers
   * joined by "|" when every round gave the same answers, else "rounds differ: " and both sets; a
   * thread that failed gives its exception.
   */
  public static String[] resolve(int[] uids, int[] gids, int threads, int rounds) throws InterruptedException {
    String[] lines = new String[threads];
    CyclicBarrier start = new CyclicBarrier(threads);
    Thread[] workers = new Thread[threads];
    for (int t = 0; t < threads; ++t) {
      final int index = t;
      workers[t] = new Thread(() -> {
        try {
          start.await();
          String[] first = null;
          String line = null;
          for (int round = 0; round < rounds && line == null; ++round) {
            String[] answers = answers(uids, gids);
            if (first == null) {
              first = answers;
            } else if (!Arrays.equals(first, answers)) {
              line = "rounds differ: " + String.join("|", first) + " / " + String.join("|", answers);
            }
          }
          lines[index] = line != null ? line : String.join("|", first);
        } catch (Throwable e) {
          lines[index] = e.toString();
        }
      });
      workers[t].start();
    }
    for (Thread worker : workers) worker.join();
    return lines;
  }

  private static String[] answers(int[] uids, int[] gids) {
    String[] out = new String[uids.length + gids.length];
    for (int i = 0; i < uids.length; ++i) out[i] = PosixFileInfoProvider.resolveUser(uids[i]);
    for (int i = 0; i < gids.length; ++i) {
      String name = PosixFileInfoProvider.resolveGroup(gids[i]);
      out[uids.length + i] = name != null ? name : "<null>";
    }
    return out;
  }
}
