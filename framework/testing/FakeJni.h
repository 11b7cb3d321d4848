/*
 * Supplies a JNIEnv whose function table points at static callbacks; each callback finds its
 * FakeJni through the table's reserved0 slot. Object references are plain addresses of Object
 * records owned by myObjects. Objects made by the test stay alive until the FakeJni goes, while
 * those made on the native side's behalf are marked local and can be freed by DeleteLocalRef. A
 * method ID is the address of an entry in the methods table, and the Call*MethodV callbacks decode
 * its name to choose what to return or which line to record.
 */
#ifndef FRAMEWORK_TESTING_FAKEJNI_H
#define FRAMEWORK_TESTING_FAKEJNI_H

// Test support (included by tests only): the Java entry points called
// without a Java virtual machine. A FakeJni is a JNIEnv over a table of the
// functions the entry points use, working on objects of the test: strings,
// data descriptors, store lists, information objects and int and float
// arrays, with the methods the entry points look up. A method the object
// does not have leaves an exception pending, as the machine would.
//
// Each thread makes its own FakeJni (an environment belongs to one thread);
// the objects belong to the FakeJni that made them.

#include <jni.h>

#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace fakejni {

enum class Kind { String, Class, Descriptor, List, Info, Floats, Ints };

struct Object {
  Kind kind;
  std::string text;                // a string's characters
  std::vector<std::string> fields;  // a descriptor's host, project, store, type; a list's names
  std::vector<std::string> calls;   // an information object's calls, as lines
  std::vector<float> floats;
  std::vector<int> ints;
  Object const* instanceOf = nullptr;  // a class: an object of it
  bool local = false;                  // made by the native side; deleted by DeleteLocalRef
};

// The methods the entry points look up, by class.
struct Method {
  Kind kind;
  char const* name;
  char const* signature;
};

// The table is static, so the entry addresses handed out as method IDs stay valid for the whole
// process.
inline Method const* methods(size_t& n) {
  static Method const all[] = {
      {Kind::Descriptor, "getProject", "()Ljava/lang/String;"},
      {Kind::Descriptor, "getServerHost", "()Ljava/lang/String;"},
      {Kind::Descriptor, "getDataName", "()Ljava/lang/String;"},
      {Kind::Descriptor, "getKELVOType", "()Ljava/lang/String;"},
      {Kind::List, "append", "(Ljava/lang/String;)V"},
      {Kind::Info, "setNbElements", "(I)V"},
      {Kind::Info, "addAttributeName", "(Ljava/lang/String;I)V"},
      {Kind::Info, "addKeyAttributeName", "(Ljava/lang/String;I)V"},
      {Kind::Info, "addStatisticOnAttribute", "(Ljava/lang/String;FF)V"},
      {Kind::Info, "setProperty", "(Ljava/lang/String;Ljava/lang/String;)V"},
  };
  n = sizeof all / sizeof all[0];
  return all;
}

class FakeJni {
 public:
  // Zeroing the table leaves every function not assigned below null.
  FakeJni() {
    std::memset(&myTable, 0, sizeof myTable);
    // Stores this instance so the static callbacks can find it again through self.
    myTable.reserved0 = this;
    myTable.GetObjectClass = &getObjectClass;
    myTable.GetMethodID = &getMethodID;
    myTable.ExceptionCheck = &exceptionCheck;
    myTable.CallObjectMethodV = &callObjectMethodV;
    myTable.CallVoidMethodV = &callVoidMethodV;
    myTable.DeleteLocalRef = &deleteLocalRef;
    myTable.GetStringUTFChars = &getStringUTFChars;
    myTable.ReleaseStringUTFChars = &releaseStringUTFChars;
    myTable.NewStringUTF = &newStringUTF;
    myTable.GetArrayLength = &getArrayLength;
    myTable.SetFloatArrayRegion = &setFloatArrayRegion;
    myTable.SetIntArrayRegion = &setIntArrayRegion;
    myTable.GetIntArrayRegion = &getIntArrayRegion;
    myTable.GetPrimitiveArrayCritical = &getPrimitiveArrayCritical;
    myTable.ReleasePrimitiveArrayCritical = &releasePrimitiveArrayCritical;
    myEnv.functions = &myTable;
  }
  FakeJni(FakeJni const&) = delete;
  FakeJni& operator=(FakeJni const&) = delete;

  JNIEnv* env() { return &myEnv; }

  jstring string(std::string const& text) {
    Object& o = make(Kind::String);
    o.text = text;
    return reinterpret_cast<jstring>(&o);
  }
  jobject descriptor(std::string const& host, std::string const& project, std::string const& store) {
    Object& o = make(Kind::Descriptor);
    // The order is project, host, store, then type, matching the order array in callObjectMethodV:
    // getServerHost, for example, is position 1 there and so returns the host.
    o.fields = {project, host, store, "seismic"};
    return reinterpret_cast<jobject>(&o);
  }
  jobject list() { return reinterpret_cast<jobject>(&make(Kind::List)); }
  jobject info() { return reinterpret_cast<jobject>(&make(Kind::Info)); }
  jfloatArray floats(size_t n, float fill = -99) {
    Object& o = make(Kind::Floats);
    o.floats.assign(n, fill);
    return reinterpret_cast<jfloatArray>(&o);
  }
  jintArray ints(std::vector<int> const& values) {
    Object& o = make(Kind::Ints);
    o.ints = values;
    return reinterpret_cast<jintArray>(&o);
  }
  // Clears a pending exception; true when there was one.
  bool takeException() {
    bool was = myPending;
    myPending = false;
    return was;
  }
  // Turns any reference back into its Object with no check of its kind.
  static Object& of(void* ref) { return *static_cast<Object*>(ref); }

  // The objects made so far, the native side's local ones that are still
  // alive included.
  size_t objects() const { return myObjects.size(); }

 private:
  static FakeJni& self(JNIEnv* env) { return *static_cast<FakeJni*>(env->functions->reserved0); }

  // Each Object sits behind a unique_ptr, so its address, which is the reference, stays fixed when
  // the vector grows.
  Object& make(Kind kind, bool local = false) {
    myObjects.push_back(std::make_unique<Object>());
    Object& o = *myObjects.back();
    o.kind = kind;
    o.local = local;
    return o;
  }

  // Each call makes a new local class object pointing at the instance, so repeated calls add
  // objects until DeleteLocalRef removes them.
  static jclass JNICALL getObjectClass(JNIEnv* env, jobject obj) {
    Object& c = self(env).make(Kind::Class, true);
    c.instanceOf = &of(obj);
    return reinterpret_cast<jclass>(&c);
  }
  // Matches on the instance's kind, the name and the signature together; on a miss it sets the
  // pending flag and returns null.
  static jmethodID JNICALL getMethodID(JNIEnv* env, jclass type, char const* name, char const* signature) {
    Kind const kind = of(type).instanceOf->kind;
    size_t n = 0;
    Method const* all = methods(n);
    for (size_t i = 0; i < n; ++i)
      if (all[i].kind == kind && std::strcmp(all[i].name, name) == 0 && std::strcmp(all[i].signature, signature) == 0)
        return reinterpret_cast<jmethodID>(const_cast<Method*>(&all[i]));
    self(env).myPending = true;
    return nullptr;
  }
  static jboolean JNICALL exceptionCheck(JNIEnv* env) { return self(env).myPending ? JNI_TRUE : JNI_FALSE; }
  // Maps the method to a field by its position in order: getDataName is position 2, so it returns
  // the descriptor's store as a new local string. Any other method gives null.
  static jobject JNICALL callObjectMethodV(JNIEnv* env, jobject obj, jmethodID id, va_list) {
    Method const& m = *reinterpret_cast<Method const*>(id);
    static char const* const order[] = {"getProject", "getServerHost", "getDataName", "getKELVOType"};
    for (int i = 0; i < 4; ++i)
      if (std::strcmp(m.name, order[i]) == 0) {
        Object& s = self(env).make(Kind::String, true);
        s.text = of(obj).fields[size_t(i)];
        return reinterpret_cast<jobject>(&s);
      }
    return nullptr;
  }
  static void JNICALL callVoidMethodV(JNIEnv*, jobject obj, jmethodID id, va_list args) {
    Method const& m = *reinterpret_cast<Method const*>(id);
    Object& o = of(obj);
    std::ostringstream line;
    line << m.name;
    // append adds the string to the list's names and records no call line.
    if (std::strcmp(m.name, "append") == 0) {
      o.fields.push_back(of(va_arg(args, jstring)).text);
      return;
    }
    // Lines look like "setNbElements 5", "addStatisticOnAttribute depth 1 2" or "setProperty
    // key=value". The remaining addAttributeName and addKeyAttributeName read a string and an int,
    // as in "addAttributeName depth 3".
    if (std::strcmp(m.name, "setNbElements") == 0) {
      line << " " << va_arg(args, jint);
    } else if (std::strcmp(m.name, "addStatisticOnAttribute") == 0) {
      line << " " << of(va_arg(args, jstring)).text;
      double minimum = va_arg(args, double);  // floats are passed as doubles
      double maximum = va_arg(args, double);
      line << " " << minimum << " " << maximum;
    } else if (std::strcmp(m.name, "setProperty") == 0) {
      line << " " << of(va_arg(args, jstring)).text;
      line << "=" << of(va_arg(args, jstring)).text;
    } else {
      line << " " << of(va_arg(args, jstring)).text;
      line << " " << va_arg(args, jint);
    }
    o.calls.push_back(line.str());
  }
  static void JNICALL deleteLocalRef(JNIEnv* env, jobject obj) {
    // Objects the test made are not local, so this leaves them alive.
    if (obj == nullptr || !of(obj).local) return;
    auto& all = self(env).myObjects;
    // The search runs from the back, where the most recently made objects are.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (it->get() == &of(obj)) {
        // std::next(it).base() is the forward iterator to the same element the reverse iterator
        // points at.
        all.erase(std::next(it).base());
        return;
      }
  }
  static char const* JNICALL getStringUTFChars(JNIEnv*, jstring s, jboolean* isCopy) {
    if (isCopy != nullptr) *isCopy = JNI_FALSE;
    // The pointer is into the object's own text and stays valid as long as the object does; the
    // release below does nothing.
    return of(s).text.c_str();
  }
  static void JNICALL releaseStringUTFChars(JNIEnv*, jstring, char const*) {}
  static jstring JNICALL newStringUTF(JNIEnv* env, char const* text) {
    Object& s = self(env).make(Kind::String, true);
    s.text = text;
    return reinterpret_cast<jstring>(&s);
  }
  static jsize JNICALL getArrayLength(JNIEnv*, jarray a) {
    Object& o = of(a);
    // Any array that is not a float array is measured by its ints.
    return jsize(o.kind == Kind::Floats ? o.floats.size() : o.ints.size());
  }
  template <class T>
  static void region(JNIEnv* env, std::vector<T>& values, jsize start, jsize n, T const* from, T* to) {
    // For a four-element array, start 2 with n 3 needs 5 elements, so the exception is set and
    // nothing is copied.
    if (start < 0 || n < 0 || size_t(start) + size_t(n) > values.size()) {
      self(env).myPending = true;  // ArrayIndexOutOfBoundsException
      return;
    }
    if (from != nullptr) std::memcpy(values.data() + start, from, sizeof(T) * size_t(n));
    if (to != nullptr) std::memcpy(to, values.data() + start, sizeof(T) * size_t(n));
  }
  static void JNICALL setFloatArrayRegion(JNIEnv* env, jfloatArray a, jsize start, jsize n, jfloat const* buffer) {
    region<float>(env, of(a).floats, start, n, buffer, nullptr);
  }
  static void JNICALL setIntArrayRegion(JNIEnv* env, jintArray a, jsize start, jsize n, jint const* buffer) {
    region<int>(env, of(a).ints, start, n, buffer, nullptr);
  }
  static void JNICALL getIntArrayRegion(JNIEnv* env, jintArray a, jsize start, jsize n, jint* buffer) {
    region<int>(env, of(a).ints, start, n, nullptr, buffer);
  }
  static void* JNICALL getPrimitiveArrayCritical(JNIEnv*, jarray a, jboolean* isCopy) {
    if (isCopy != nullptr) *isCopy = JNI_FALSE;
    Object& o = of(a);
    // Returns the vector's own storage, so writes through the pointer land directly in the object,
    // and the release needs to do nothing.
    return o.kind == Kind::Floats ? static_cast<void*>(o.floats.data()) : static_cast<void*>(o.ints.data());
  }
  static void JNICALL releasePrimitiveArrayCritical(JNIEnv*, jarray, void*, jint) {}

  // myEnv points at this table, and the table's reserved0 points back at this object, which is why
  // copying is deleted.
  JNINativeInterface_ myTable;
  JNIEnv myEnv;
  std::vector<std::unique_ptr<Object>> myObjects;
  bool myPending = false;
};

}  // namespace fakejni

#endif
