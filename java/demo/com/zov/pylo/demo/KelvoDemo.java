package com.zov.pylo.demo;

import com.zov.pylo.business.io.protocols.kelvo.KelvoDataList;
import com.zov.pylo.business.io.protocols.kelvo.KelvoDatasetInfo;
import com.zov.pylo.business.io.protocols.kelvo.KelvoNativeCodeLoader;
import com.zov.pylo.business.io.protocols.kelvo.KelvoUriConfig;

import java.awt.image.BufferedImage;
import java.awt.image.WritableRaster;
import java.io.File;
import java.io.IOException;
import javax.imageio.ImageIO;

/**
 * Goes through the seven native methods of kelvoaccess the way the
 * application does: connects to a data host, opens a project, lists its
 * seismic stores, describes one, loads its inline numbers, the traces of one
 * inline as a range and three of them by index, prints what it got and
 * writes the range as a grayscale PNG image (one column a trace).
 *
 *   java -Djava.library.path=DIR -cp JARS com.zov.pylo.demo.KelvoDemo HOST PROJECT STORE IMAGE.png
 */
public final class KelvoDemo {
    private KelvoDemo() {
    }

    private static void check(boolean ok, String what) {
        if (!ok) {
            System.out.println("FAILED: " + what);
            System.exit(1);
        }
    }

    public static void main(String[] args) throws IOException {
        if (args.length != 4) {
            System.err.println("usage: KelvoDemo HOST PROJECT STORE IMAGE.png");
            System.exit(2);
        }
        String host = args[0];
        String project = args[1];
        String store = args[2];
        File image = new File(args[3]);
        KelvoNativeCodeLoader kelvo = new KelvoNativeCodeLoader();

        check(kelvo.KelvoOpenConnection(host), "KelvoOpenConnection " + host);
        System.out.println("connected to " + host);
        check(kelvo.KelvoOpenProject(host, project), "KelvoOpenProject " + project);
        System.out.println("opened project " + project);

        KelvoDataList stores = new KelvoDataList();
        check(kelvo.KelvoGetContents(host, project, "seismic", stores), "KelvoGetContents");
        System.out.println("seismic stores: " + stores.joined(", "));
        check(stores.getNames().contains(store), "store " + store + " is listed");

        KelvoUriConfig data = new KelvoUriConfig(host, project, store, "seismic");
        KelvoDatasetInfo info = new KelvoDatasetInfo();
        check(kelvo.KelvoGetDataInfo(data, info), "KelvoGetDataInfo");
        int traces = info.getNbElements();
        int length = Integer.parseInt(info.getProperty("Length"));
        System.out.println("traces: " + traces);
        System.out.println("keys: " + String.join(", ", info.getKeyAttributes()));
        System.out.println("samples per trace: " + length + ", sample rate: " + info.getProperty("SampleRate")
                + " ms, first time: " + info.getProperty("FirstTime") + " ms");

        int[] inlines = new int[traces];
        check(kelvo.KelvoLoadAttributeI(data, "INLINE", inlines), "KelvoLoadAttributeI INLINE");
        int lowest = Integer.MAX_VALUE;
        int highest = Integer.MIN_VALUE;
        for (int v : inlines) {
            lowest = Math.min(lowest, v);
            highest = Math.max(highest, v);
        }
        System.out.println("inlines: " + lowest + " to " + highest);

        // The traces of the middle inline, which lie one after another.
        int wanted = lowest + (highest - lowest) / 2;
        int first = -1;
        int count = 0;
        for (int i = 0; i < traces; ++i) {
            if (inlines[i] == wanted) {
                if (first < 0) {
                    first = i;
                }
                ++count;
            }
        }
        float[] section = new float[count * length];
        check(kelvo.KelvoLoadAttributeF(data, "TRACE", section, first, count), "KelvoLoadAttributeF TRACE");
        float minimum = Float.MAX_VALUE;
        float maximum = -Float.MAX_VALUE;
        for (float v : section) {
            minimum = Math.min(minimum, v);
            maximum = Math.max(maximum, v);
        }
        System.out.println("inline " + wanted + ": traces " + first + " to " + (first + count - 1) + ", "
                + section.length + " samples from " + minimum + " to " + maximum);

        int[] picked = {first + count - 1, first, first + count / 2};
        float[] some = new float[picked.length * length];
        check(kelvo.KelvoLoadAttributeFromTabindexF(data, "TRACE", picked, picked.length, some),
              "KelvoLoadAttributeFromTabindexF TRACE");
        boolean same = true;
        for (int c = 0; c < picked.length; ++c) {
            int offset = (picked[c] - first) * length;
            for (int k = 0; k < length; ++k) {
                same = same && some[c * length + k] == section[offset + k];
            }
        }
        check(same, "traces by index equal those of the range");
        System.out.println("traces " + picked[0] + ", " + picked[1] + ", " + picked[2]
                + " by index: the same samples as in the range");

        writeImage(section, count, length, image);
        System.out.println("image: " + image.getPath() + " (" + count + " x " + length + ")");
    }

    /** One column a trace, time downwards; zero is mid-gray. */
    private static void writeImage(float[] section, int traces, int length, File file) throws IOException {
        float scale = 0;
        for (float v : section) {
            scale = Math.max(scale, Math.abs(v));
        }
        if (scale == 0) {
            scale = 1;
        }
        BufferedImage picture = new BufferedImage(traces, length, BufferedImage.TYPE_BYTE_GRAY);
        WritableRaster raster = picture.getRaster();
        for (int t = 0; t < traces; ++t) {
            for (int k = 0; k < length; ++k) {
                int gray = Math.round(127.5f + 127.5f * section[t * length + k] / scale);
                raster.setSample(t, k, 0, Math.max(0, Math.min(255, gray)));
            }
        }
        check(ImageIO.write(picture, "png", file), "writing " + file);
    }
}
