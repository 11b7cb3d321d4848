package com.zov.pylo.testing;

import com.zov.pylo.business.io.protocols.file.attr.PosixFileInfoProvider;
import java.util.Arrays;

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
    return ThreadsTogether.run(threads, index -> {
      String[] first = null;
      for (int round = 0; round < rounds; ++round) {
        String[] answers = answers(uids, gids);
        if (first == null) {
          first = answers;
        } else if (!Arrays.equals(first, answers)) {
          return "rounds differ: " + String.join("|", first) + " / " + String.join("|", answers);
        }
      }
      return String.join("|", first);
    });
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
