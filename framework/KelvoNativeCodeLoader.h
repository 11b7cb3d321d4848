#ifndef FRAMEWORK_KELVONATIVECODELOADER_H
#define FRAMEWORK_KELVONATIVECODELOADER_H

#include <jni.h>

// The way into kelvoaccess from Java: the seven native methods of the Java
// class com.zov.pylo.business.io.protocols.kelvo.KelvoNativeCodeLoader. They
// open a connection to a data host, open a Kelvo project on it, list its
// stores, describe one store through call-backs into a Java information
// object, and load one attribute of a store into a Java int or float array.
// Whatever they open stays in three process-wide caches keyed by the texts
// as Java passes them ("host|KELVO", "host|KELVO|project",
// "host|KELVO|project|store"), so that the Java side holds no native
// reference; catalogs, projects and stores are opened with lower-cased names.
// Entries are never removed, and the caches stay until the process ends.
//
//   loader.KelvoOpenConnection("alpha");                 // Java
//   loader.KelvoOpenProject("alpha", "survey1");
//   loader.KelvoLoadAttributeF(descriptor, "TRACE", samples, 10, 2);   // traces 10 and 11
//
// Every method answers true for success. A failure of one call never ends
// the Java process and never leaves the method as a native exception: it is
// written to standard output and the answer is false. A Java exception that a
// call-back or a failed method look-up raises stays pending and the answer is
// false. Arrays shorter than what a call would write are left untouched. The
// loads of KelvoLoadAttributeI and KelvoLoadAttributeF read their range in
// pieces of 16 MiB and write each piece into the array as soon as it is read
// and checked, with no buffer of the whole range: a read that gives other
// instances or another length than asked (a short reply of a data server)
// ends the load, leaving the pieces before it written and the rest of the
// array untouched. KelvoLoadAttributeFromTabindexF writes nothing unless
// every listed trace was read.
// Trace numbers given by Java count from 0 (trace i is instance i + 1).
//
// Any number of Java threads may call at once. The calls share the data
// server's channel, the caches and the stores, so each holds one lock of
// the library for its native work: they run one after another, and a call
// waits while another runs (at most as long as that call's own time-outs
// allow). Java is never called under the lock: a call reads the strings and
// the descriptor's getters it needs before it takes the lock, and makes its
// call-backs (append, the information object's setters) after it let the
// lock go, so that a call-back may hand an entry-point call to another Java
// thread and wait for it. When a call fails because a data server could not
// be started or did not answer within the time-out, the calls that were
// already waiting for the same data host fail at once with the same reason;
// a call that begins afterwards starts the server afresh.
extern "C" {

// Finds or makes the Kelvo catalog of the data host (starting its data server).
JNIEXPORT jboolean JNICALL Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoOpenConnection(
    JNIEnv* env, jobject self, jstring jhost_name);

// Makes the project on the host's cached catalog (once per key) and opens it
// unless it is open.
JNIEXPORT jboolean JNICALL Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoOpenProject(
    JNIEnv* env, jobject self, jstring jhost_name, jstring jproject_name);

// Appends to data_list (method append(String)) the names of the project's
// stores of the class, each cut at its first '.'.
JNIEXPORT jboolean JNICALL Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoGetContents(
    JNIEnv* env, jobject self, jstring jhost_name, jstring jproject_name, jstring jtype, jobject data_list);

// Describes the store that the descriptor names through the five methods of
// the information object (number of instances, keys, attributes,
// statistics, properties). Its lines on standard output are written while
// the description is made, under the lock; the calls follow it.
JNIEXPORT jboolean JNICALL Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoGetDataInfo(
    JNIEnv* env, jobject self, jobject juriConfig, jobject jdatasetInfo);

// Writes the attribute's value of every instance, as int, into jarray.
JNIEXPORT jboolean JNICALL Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoLoadAttributeI(
    JNIEnv* env, jobject self, jobject juriConfig, jstring jattr_name, jintArray jarray);

// Writes, as float, the whole attribute (index or nb -1: one value an
// instance) or traces index to index + nb - 1 of "TRACE", row after row.
JNIEXPORT jboolean JNICALL Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoLoadAttributeF(
    JNIEnv* env, jobject self, jobject juriConfig, jstring jattr_name, jfloatArray jarray, jint index, jint nb);

// Writes, as float, the "TRACE" of each listed trace, in list order.
JNIEXPORT jboolean JNICALL
Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoLoadAttributeFromTabindexF(
    JNIEnv* env, jobject self, jobject juriConfig, jstring jattr_name, jintArray jindexArray, jint nbIndex,
    jfloatArray jarray);
}

#endif
