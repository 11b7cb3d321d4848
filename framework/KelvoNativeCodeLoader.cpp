#include "framework/KelvoNativeCodeLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>
#include <list>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/MapdataReader.h"
#include "framework/Project.h"
#include "framework/ProjectCatalog.h"
#include "framework/ProjectCatalogFactory.h"
#include "framework/ProjectFactory.h"
#include "framework/ProjectType.h"
#include "framework/Store.h"
#include "framework/StoreFactory.h"
#include "model/Attribute.h"
#include "model/KeyList.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hString.h"
#include "utility/hUCString.h"

namespace {

// The caches, made empty when the library is loaded. They are never
// destroyed: at the end of the process the library's other process-wide
// state (the base library's, the factories' caches) may already be gone, and
// closing a store, a project or a catalog then would talk to a data server
// over a torn-down client, or try to reach a lost one again. The data
// server sees the connection end with the process.
std::map<hString, hHandle<ProjectCatalog> >& map_projectCatalog = *new std::map<hString, hHandle<ProjectCatalog> >;
std::map<hString, hHandle<Project> >& map_project = *new std::map<hString, hHandle<Project> >;
std::map<hString, hHandle<Store> >& map_store = *new std::map<hString, hHandle<Store> >;

// The lock of the library's calls. Java threads call the entry points at
// once, and their calls share the data-server channels (one conversation
// each), the caches and the stores; each call holds the lock for its whole
// exchange, so the calls run one after another and each gets the answer it
// would get alone. A waiting call waits as long as the running one takes,
// which its own time-outs bound (a call that waits on a data server that
// stopped answering ends at the receive time-out). Recursive: a call-back
// into Java runs under the lock, and may call an entry point again.
std::recursive_mutex& callLock() {
  static std::recursive_mutex* const lock = new std::recursive_mutex;
  return *lock;
}

char const* const kSeparator = "|";
char const* const kNotImplemented =
    "KelvoLoadAttributeF---------- Trace index != TRACE not yet implemented!!!!!!!!!!!!!!!!!!!!!!! ";

hString createKeyForKelvoProjectCatalog(hString const& dataHostName) {
  hString key = dataHostName;
  key += kSeparator;
  key += "KELVO";
  return key;
}

hString createKeyForKelvoProject(hString const& dataHostName, hString const& projName) {
  hString key = createKeyForKelvoProjectCatalog(dataHostName);
  key += kSeparator;
  key += projName;
  return key;
}

hString createKeyForKelvoStore(hString const& dataHostName, hString const& projName, hString const& storeName) {
  hString key = createKeyForKelvoProject(dataHostName, projName);
  key += kSeparator;
  key += storeName;
  return key;
}

// The characters of a Java string (modified UTF-8), released on every path.
class JavaText {
 public:
  JavaText(JNIEnv* env, jstring s)
      : myEnv(env), myString(s), myChars(s != nullptr ? env->GetStringUTFChars(s, nullptr) : nullptr) {}
  ~JavaText() {
    if (myChars != nullptr) myEnv->ReleaseStringUTFChars(myString, myChars);
  }
  JavaText(JavaText const&) = delete;
  JavaText& operator=(JavaText const&) = delete;

  // False for a null string or one whose characters the JVM did not give.
  bool ok() const { return myChars != nullptr; }
  hString text() const { return hString(myChars != nullptr ? myChars : ""); }
  char const* chars() const { return myChars != nullptr ? myChars : ""; }

 private:
  JNIEnv* myEnv;
  jstring myString;
  char const* myChars;
};

// A local reference deleted at the end of its scope, so that loops over
// attributes never pile references up.
template <class T>
class LocalRef {
 public:
  LocalRef(JNIEnv* env, T ref) : myEnv(env), myRef(ref) {}
  ~LocalRef() {
    if (myRef != nullptr) myEnv->DeleteLocalRef(myRef);
  }
  LocalRef(LocalRef const&) = delete;
  LocalRef& operator=(LocalRef const&) = delete;
  T get() const { return myRef; }

 private:
  JNIEnv* myEnv;
  T myRef;
};

// A method of the class; null, with the JVM's exception pending, when it
// has none.
jmethodID methodOf(JNIEnv* env, jclass type, char const* name, char const* signature) {
  jmethodID id = env->GetMethodID(type, name, signature);
  return env->ExceptionCheck() ? nullptr : id;
}

// A new Java string of the text; null, with the JVM's exception pending,
// when it cannot be made.
jstring newString(JNIEnv* env, char const* text) {
  jstring s = env->NewStringUTF(text);
  return env->ExceptionCheck() ? nullptr : s;
}

// Ends an entry point that failed on an exception: writes what was caught
// and the entry point's failure line to standard output. Must be called
// from inside a catch block.
void reportCaught(char const* failureLine) {
  try {
    throw;
  } catch (UtlExcept const& e) {
    std::cout << e << std::endl;
  } catch (std::bad_alloc const&) {
    std::cout << "Out of memory." << std::endl;
  } catch (int code) {
    std::cout << "Error " << code << " raised." << std::endl;
  } catch (...) {
    std::cout << "Unknown exception." << std::endl;
  }
  std::cout << failureLine << std::endl;
}

// Runs body, which answers the entry point's result; every exception it
// lets out is reported under failureLine and answers false.
template <class Body>
jboolean guarded(char const* failureLine, Body body) {
  try {
    return body() ? JNI_TRUE : JNI_FALSE;
  } catch (...) {
    reportCaught(failureLine);
  }
  return JNI_FALSE;
}

hHandle<ProjectCatalog> getKelvoProjectCatalog(JNIEnv* env, jstring jhost_name) {
  JavaText host(env, jhost_name);
  if (!host.ok()) return hHandle<ProjectCatalog>();
  auto found = map_projectCatalog.find(createKeyForKelvoProjectCatalog(host.text()));
  return found == map_projectCatalog.end() ? hHandle<ProjectCatalog>() : found->second;
}

hHandle<Project> getKelvoProject(JNIEnv* env, jstring jhost_name, jstring jproject_name) {
  JavaText host(env, jhost_name);
  JavaText project(env, jproject_name);
  if (!host.ok() || !project.ok()) return hHandle<Project>();
  auto found = map_project.find(createKeyForKelvoProject(host.text(), project.text()));
  return found == map_project.end() ? hHandle<Project>() : found->second;
}

hHandle<Store> getKelvoStore(JNIEnv* env, jstring jserver_name, jstring jproject_name, jstring jdata_name) {
  JavaText host(env, jserver_name);
  JavaText project(env, jproject_name);
  JavaText data(env, jdata_name);
  hString const key = createKeyForKelvoStore(host.text(), project.text(), data.text());
  auto found = map_store.find(key);
  if (found != map_store.end()) return found->second;
  hHandle<Store> store = StoreFactory::create(getKelvoProject(env, jserver_name, jproject_name));
  map_store[key] = store;
  return store;
}

// The string a no-argument String method of object answers (a local
// reference, null when it answered null or raised).
jstring callText(JNIEnv* env, jobject object, jmethodID method) {
  jobject result = env->CallObjectMethod(object, method);
  if (env->ExceptionCheck()) {
    if (result != nullptr) env->DeleteLocalRef(result);
    return nullptr;
  }
  return static_cast<jstring>(result);
}

// Resolves the data descriptor to its cached store and opens the store as
// version unless it is open. False when the descriptor lacks one of its four
// methods or one of them fails or answers null, and when the store cannot
// be made or opened (that is written to standard output).
bool openStoreOnData(JNIEnv* env, jobject juriConfig, hHandle<Store>& store, int version) {
  if (juriConfig == nullptr) return false;
  LocalRef<jclass> type(env, env->GetObjectClass(juriConfig));
  char const* const signature = "()Ljava/lang/String;";
  jmethodID getProject = methodOf(env, type.get(), "getProject", signature);
  if (getProject == nullptr) return false;
  jmethodID getServerHost = methodOf(env, type.get(), "getServerHost", signature);
  if (getServerHost == nullptr) return false;
  jmethodID getDataName = methodOf(env, type.get(), "getDataName", signature);
  if (getDataName == nullptr) return false;
  jmethodID getKELVOType = methodOf(env, type.get(), "getKELVOType", signature);
  if (getKELVOType == nullptr) return false;

  LocalRef<jstring> project(env, callText(env, juriConfig, getProject));
  if (project.get() == nullptr) return false;
  LocalRef<jstring> host(env, callText(env, juriConfig, getServerHost));
  if (host.get() == nullptr) return false;
  LocalRef<jstring> dataName(env, callText(env, juriConfig, getDataName));
  if (dataName.get() == nullptr) return false;
  LocalRef<jstring> kelvoType(env, callText(env, juriConfig, getKELVOType));
  if (env->ExceptionCheck()) return false;

  JavaText data(env, dataName.get());
  JavaText typeText(env, kelvoType.get());
  if (!data.ok()) return false;
  try {
    store = getKelvoStore(env, host.get(), project.get(), dataName.get());
    if (!store->isOpen()) store->open(hLCString(data.text()), version, hLCString(), hLCString(), nullptr);
  } catch (UtlExcept const& e) {
    std::cout << "Can't open project" << e.toString("\nReason: '%R in method '%M'") << std::endl;
    return false;
  } catch (...) {
    std::cout << "Can't open  project. Unknown execption" << std::endl;
    return false;
  }
  return true;
}

// --- value conversions --------------------------------------------------------

// Truncation toward zero into the int range (NaN gives 0).
jint truncated(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<jint>::max();
  if (v <= -2147483648.0) return std::numeric_limits<jint>::min();
  return static_cast<jint>(v);
}

// The nearest float (beyond the float range: an infinity of its sign).
jfloat nearestFloat(double v) {
  if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<jfloat>(v);
}

// The numeric types the loads convert; texts and anything else are refused.
bool isNumeric(DataType type) {
  return type == hINT16 || type == hINT32 || type == hINT64 || type == hFLOAT32 || type == hFLOAT64;
}

// Converts count values of the attribute, from instance first on (one
// contiguous block), into out with convert, which takes each numeric type.
template <class Out, class Convert>
void convertValues(Attribute const& values, unsigned int first, long long count, Out* out, Convert convert) {
  auto each = [&](auto const* in) {
    for (long long i = 0; i < count; ++i) out[i] = convert(in[i]);
  };
  switch (values.getDataType()) {
    case hINT16: each(values.getInt16Pointer(first)); break;
    case hINT32: each(values.getInt32Pointer(first)); break;
    case hINT64: each(values.getInt64Pointer(first)); break;
    case hFLOAT32: each(values.getFloat32Pointer(first)); break;
    case hFLOAT64: each(values.getFloat64Pointer(first)); break;
    default: break;
  }
}

// An int of each numeric type: floats truncated toward zero, 64-bit
// integers by their low-order 32 bits.
struct ToInt {
  template <class T>
  jint operator()(T v) const {
    if constexpr (std::is_floating_point<T>::value)
      return truncated(v);
    else if constexpr (sizeof(T) == 8)
      return static_cast<jint>(static_cast<std::uint32_t>(static_cast<unsigned long long>(v)));
    else
      return static_cast<jint>(v);
  }
};

// The nearest float of each numeric type.
struct ToFloat {
  template <class T>
  jfloat operator()(T v) const {
    if constexpr (std::is_same<T, double>::value)
      return nearestFloat(v);
    else
      return static_cast<jfloat>(v);
  }
};

// Writes count values of the attribute, from instance first on, into
// elements offset on of the Java array (whose length the caller checked):
// values of the array's own type are copied in, others converted straight
// into the array's elements.
template <class JArray, class Element, class Convert>
bool putValues(JNIEnv* env, JArray array, jsize offset, Attribute const& values, unsigned int first, long long count,
               DataType sameType, void (JNIEnv::*setRegion)(JArray, jsize, jsize, Element const*), Convert convert) {
  if (count == 0) return true;
  if (values.getDataType() == sameType) {
    (env->*setRegion)(array, offset, static_cast<jsize>(count),
                      static_cast<Element const*>(values.getPointer(first)));
    return !env->ExceptionCheck();
  }
  // No JNI call between taking and releasing the elements.
  void* elements = env->GetPrimitiveArrayCritical(array, nullptr);
  if (elements == nullptr) return false;
  convertValues(values, first, count, static_cast<Element*>(elements) + offset, convert);
  env->ReleasePrimitiveArrayCritical(array, elements, 0);
  return true;
}

bool putFloats(JNIEnv* env, jfloatArray array, jsize offset, Attribute const& values, unsigned int first,
               long long count) {
  return putValues(env, array, offset, values, first, count, hFLOAT32, &JNIEnv::SetFloatArrayRegion, ToFloat());
}

bool putInts(JNIEnv* env, jintArray array, Attribute const& values, long long count) {
  return putValues(env, array, 0, values, 1, count, hINT32, &JNIEnv::SetIntArrayRegion, ToInt());
}

// Values per instance of a fixed-length attribute; 0 for a variable length.
long long fixedLength(Attribute const& a) {
  int const length = a.getLength();
  return length > 0 ? length : 0;
}

// The attribute the loads read into, kept from one load to the next so that
// a repeated load reuses its buffer (the pages of a large one are touched
// once): the attribute of the description, with the values of the last load
// when that was of the same name, type and length.
Attribute& loadBuffer(Attribute const& description) {
  static Attribute& kept = *new Attribute();
  if (!(kept.getNameID() == description.getNameID() && kept.getDataType() == description.getDataType() &&
        kept.getLength() == description.getLength() && !kept.hasDataHandler()))
    kept = description;
  return kept;
}

// A read that gave other instances or another length than asked for is
// fatal: nothing of it goes to Java.
void checkRead(Attribute const& values, unsigned int instances, long long length) {
  if (values.getNInstances() == instances && fixedLength(values) == length && isNumeric(values.getDataType())) return;
  Message::fatal("KelvoNativeCodeLoader", 0,
                 "The store gave %u instances of %s values of attribute %s where %u of %s were asked for.",
                 values.getNInstances(), hString::number(fixedLength(values)).c_str(), values.getName().c_str(),
                 instances, hString::number(length).c_str());
}

// --- the information object -----------------------------------------------------

// The five methods of the information object; found() is false when one is
// missing (the JVM's exception is then pending).
struct InfoMethods {
  InfoMethods(JNIEnv* env, jobject info) {
    LocalRef<jclass> type(env, env->GetObjectClass(info));
    char const* const names[] = {"setNbElements", "addAttributeName", "addKeyAttributeName",
                                 "addStatisticOnAttribute", "setProperty"};
    char const* const signatures[] = {"(I)V", "(Ljava/lang/String;I)V", "(Ljava/lang/String;I)V",
                                      "(Ljava/lang/String;FF)V", "(Ljava/lang/String;Ljava/lang/String;)V"};
    jmethodID* const ids[] = {&setNbElements, &addAttributeName, &addKeyAttributeName, &addStatisticOnAttribute,
                              &setProperty};
    for (int i = 0; i < 5; ++i) {
      *ids[i] = methodOf(env, type.get(), names[i], signatures[i]);
      if (*ids[i] == nullptr) return;
    }
    complete = true;
  }
  bool found() const { return complete; }

  jmethodID setNbElements = nullptr;
  jmethodID addAttributeName = nullptr;
  jmethodID addKeyAttributeName = nullptr;
  jmethodID addStatisticOnAttribute = nullptr;
  jmethodID setProperty = nullptr;

 private:
  bool complete = false;
};

// Calls of the information object; each answers false when the call could
// not be made or raised a Java exception, which stops the description.
class InfoCalls {
 public:
  InfoCalls(JNIEnv* env, jobject info, InfoMethods const& methods) : myEnv(env), myInfo(info), myMethods(methods) {}

  bool nbElements(unsigned int n) {
    myEnv->CallVoidMethod(myInfo, myMethods.setNbElements, static_cast<jint>(n));
    return !myEnv->ExceptionCheck();
  }
  bool named(jmethodID method, hString const& name, int kind) {
    LocalRef<jstring> text(myEnv, newString(myEnv, name.c_str()));
    if (text.get() == nullptr) return false;
    myEnv->CallVoidMethod(myInfo, method, text.get(), static_cast<jint>(kind));
    return !myEnv->ExceptionCheck();
  }
  bool attribute(hString const& name, int kind) { return named(myMethods.addAttributeName, name, kind); }
  bool key(hString const& name, int kind) { return named(myMethods.addKeyAttributeName, name, kind); }
  bool statistic(hString const& name, double minimum, double maximum) {
    LocalRef<jstring> text(myEnv, newString(myEnv, name.c_str()));
    if (text.get() == nullptr) return false;
    myEnv->CallVoidMethod(myInfo, myMethods.addStatisticOnAttribute, text.get(), nearestFloat(minimum),
                          nearestFloat(maximum));
    return !myEnv->ExceptionCheck();
  }
  bool property(char const* name, hString const& value) {
    LocalRef<jstring> key(myEnv, newString(myEnv, name));
    if (key.get() == nullptr) return false;
    LocalRef<jstring> text(myEnv, newString(myEnv, value.c_str()));
    if (text.get() == nullptr) return false;
    myEnv->CallVoidMethod(myInfo, myMethods.setProperty, key.get(), text.get());
    return !myEnv->ExceptionCheck();
  }

 private:
  JNIEnv* myEnv;
  jobject myInfo;
  InfoMethods const& myMethods;
};

// 2 for floating-point data, 1 for everything else.
int kindOf(Attribute const& a) { return a.getDataType() == hFLOAT32 || a.getDataType() == hFLOAT64 ? 2 : 1; }

// The statistics line and call of an attribute.
bool reportStatistics(InfoCalls& calls, Attribute const& a) {
  double minimum = 0;
  double maximum = 0;
  long long count = 0;
  a.getStatisticValues(minimum, maximum, count);
  std::cout << "+++++Stats on Attribute is :" << minimum << "," << maximum << std::endl;
  return calls.statistic(a.getName(), minimum, maximum);
}

hString formatted(char const* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return hString(buffer);
}

bool describeStore(InfoCalls& calls, hHandle<Store> const& store) {
  std::list<Attribute> const attributes = store->getAttributeList();
  if (!calls.nbElements(store->getNInstances())) return false;
  KeyList const keys = store->getKeyList();
  std::vector<hString> keyNames;
  for (KeyList::const_iterator key = keys.beginKey(); key != keys.endKey(); ++key) {
    std::cout << "+++++KEY Attribute is: " << key->getName().c_str() << std::endl;
    if (!reportStatistics(calls, *key)) return false;
    if (!calls.key(key->getName(), kindOf(*key))) return false;
    keyNames.push_back(key->getName());
  }
  // Only the keys that exist are reported.
  if (keyNames.size() >= 1) {
    std::cout << "+++++PRIMARY KEY is: " << keyNames[0].c_str() << std::endl;
    if (keyNames.size() >= 2) std::cout << "+++++SECONDARY KEY is: " << keyNames[1].c_str() << std::endl;
    if (!calls.property("Primary Key", keyNames[0])) return false;
    if (keyNames.size() >= 2 && !calls.property("Secondary Key", keyNames[1])) return false;
  }
  for (Attribute const& a : attributes) {
    hString const name = a.getName();
    if (name == "INLINE" || name == "CROSSLINE") continue;
    if (name == "TRACE") {
      std::cout << "================== Length: " << a.getLength() << std::endl;
      char length[32];
      std::snprintf(length, sizeof length, "%d", a.getLength());
      if (!calls.property("Length", hString(length))) return false;
      if (!calls.property("SampleRate", formatted("%f", static_cast<float>(a.getSampleRate())))) return false;
      if (!calls.property("FirstTime", formatted("%f", static_cast<float>(a.getFirstTime())))) return false;
      continue;
    }
    std::cout << "++++Attribute is: " << name.c_str() << std::endl;
    if (!reportStatistics(calls, a)) return false;
    if (!calls.attribute(name, kindOf(a))) return false;
  }
  return true;
}

bool describeMapdata(InfoCalls& calls, MapdataReader const& reader, hHandle<Store> const& store) {
  hString x, y, value, locator;
  reader.getNames(x, y, value, locator);
  return calls.nbElements(store->getNInstances()) && calls.key(x, 1) && calls.key(y, 1) && calls.attribute(value, 2);
}

}  // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoOpenConnection(
    JNIEnv* env, jobject, jstring jhost_name) {
  std::lock_guard<std::recursive_mutex> serial(callLock());
  char const* const failure = "Unable to Open Connection!!!!!!!!!!!";
  return guarded(failure, [&]() -> bool {
    JavaText host(env, jhost_name);
    if (!host.ok()) return false;
    hString const hostText = host.text();
    hLCString const lowerHost(hostText);
    hString const key = createKeyForKelvoProjectCatalog(hostText);
    if (map_projectCatalog.find(key) != map_projectCatalog.end()) return true;
    hHandle<ProjectCatalog> catalog = ProjectCatalogFactory::create(lowerHost, ProjectType::KELVO, lowerHost);
    map_projectCatalog[key] = catalog;
    return true;
  });
}

JNIEXPORT jboolean JNICALL Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoOpenProject(
    JNIEnv* env, jobject, jstring jhost_name, jstring jproject_name) {
  std::lock_guard<std::recursive_mutex> serial(callLock());
  char const* const failure = "Unable to Open Project!!!!!!!!!!!";
  return guarded(failure, [&]() -> bool {
    JavaText host(env, jhost_name);
    JavaText name(env, jproject_name);
    if (!host.ok() || !name.ok()) return false;
    hHandle<ProjectCatalog> catalog = getKelvoProjectCatalog(env, jhost_name);
    hString const key = createKeyForKelvoProject(host.text(), name.text());
    hHandle<Project> project;
    auto found = map_project.find(key);
    if (found != map_project.end()) {
      project = found->second;
    } else {
      project = ProjectFactory::create(catalog);
      map_project[key] = project;
    }
    if (!project->isOpen()) project->open(hLCString(name.text()));
    return true;
  });
}

JNIEXPORT jboolean JNICALL Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoGetContents(
    JNIEnv* env, jobject, jstring jhost_name, jstring jproject_name, jstring jtype, jobject data_list) {
  std::lock_guard<std::recursive_mutex> serial(callLock());
  if (data_list == nullptr) return JNI_FALSE;
  LocalRef<jclass> listClass(env, env->GetObjectClass(data_list));
  jmethodID append = methodOf(env, listClass.get(), "append", "(Ljava/lang/String;)V");
  if (append == nullptr) return JNI_FALSE;
  return guarded("Unable to list the stores of the project.", [&]() -> bool {
    JavaText type(env, jtype);
    if (!type.ok()) return false;
    hHandle<Project> project = getKelvoProject(env, jhost_name, jproject_name);
    hHandle<std::list<hLCString> > names = project->getStoreList(hLCString(type.text()), hLCString());
    for (hLCString const& listed : *names) {
      // Stores are listed as "store.version": the store is the part before
      // the first '.', or the whole name when it has none.
      std::string name(listed.c_str(), static_cast<size_t>(listed.length()));
      name = name.substr(0, name.find('.'));
      LocalRef<jstring> text(env, newString(env, name.c_str()));
      if (text.get() == nullptr) return false;
      env->CallVoidMethod(data_list, append, text.get());
      if (env->ExceptionCheck()) return false;
    }
    return true;
  });
}

JNIEXPORT jboolean JNICALL Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoGetDataInfo(
    JNIEnv* env, jobject, jobject juriConfig, jobject jdatasetInfo) {
  std::lock_guard<std::recursive_mutex> serial(callLock());
  return guarded("Unable to describe the data.", [&]() -> bool {
    hHandle<Store> store;
    if (!openStoreOnData(env, juriConfig, store, 0)) return false;
    if (jdatasetInfo == nullptr) return false;
    InfoMethods methods(env, jdatasetInfo);
    if (!methods.found()) return false;
    InfoCalls calls(env, jdatasetInfo, methods);
    MapdataReader reader(store);
    if (reader.isValid()) return describeMapdata(calls, reader, store);
    return describeStore(calls, store);
  });
}

JNIEXPORT jboolean JNICALL Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoLoadAttributeI(
    JNIEnv* env, jobject, jobject juriConfig, jstring jattr_name, jintArray jarray) {
  std::lock_guard<std::recursive_mutex> serial(callLock());
  return guarded("Unable to load the attribute.", [&]() -> bool {
    hHandle<Store> store;
    if (!openStoreOnData(env, juriConfig, store, 0)) return false;
    JavaText name(env, jattr_name);
    if (!name.ok() || jarray == nullptr) return false;
    unsigned int const n = store->getNInstances();
    if (n == 0) return false;
    Attribute& values = loadBuffer(store->getAttribute(hUCString(name.text())));
    long long const length = fixedLength(values);
    if (!isNumeric(values.getDataType()) || length == 0) return false;
    if (static_cast<long long>(env->GetArrayLength(jarray)) < static_cast<long long>(n)) return false;
    store->read(values, 1, n);
    checkRead(values, n, length);
    return putInts(env, jarray, values, n);
  });
}

JNIEXPORT jboolean JNICALL Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoLoadAttributeF(
    JNIEnv* env, jobject, jobject juriConfig, jstring jattr_name, jfloatArray jarray, jint index, jint nb) {
  std::lock_guard<std::recursive_mutex> serial(callLock());
  return guarded("Unable to load the attribute.", [&]() -> bool {
    hHandle<Store> store;
    if (!openStoreOnData(env, juriConfig, store, 1)) return false;
    JavaText name(env, jattr_name);
    if (!name.ok() || jarray == nullptr) return false;
    unsigned int const n = store->getNInstances();
    Attribute& values = loadBuffer(store->getAttribute(hUCString(name.text())));
    long long const arrayLength = env->GetArrayLength(jarray);
    if (index == -1 || nb == -1) {
      // The whole attribute: n values from instance 1 on.
      long long const length = fixedLength(values);
      if (n == 0 || !isNumeric(values.getDataType()) || length == 0) return false;
      if (arrayLength < static_cast<long long>(n)) return false;
      store->read(values, 1, n);
      checkRead(values, n, length);
      return putFloats(env, jarray, 0, values, 1, n);
    }
    if (std::string(name.chars()) != "TRACE") {
      std::cout << kNotImplemented << std::endl;
      return false;
    }
    if (index < 0 || nb < 1 || static_cast<long long>(index) + nb > static_cast<long long>(n)) return false;
    long long const length = fixedLength(values);
    if (length == 0 || !isNumeric(values.getDataType())) return false;
    if (arrayLength < length * nb) return false;
    unsigned int const first = static_cast<unsigned int>(index) + 1;
    store->read(values, first, first + static_cast<unsigned int>(nb) - 1);
    checkRead(values, static_cast<unsigned int>(nb), length);
    return putFloats(env, jarray, 0, values, 1, length * nb);
  });
}

JNIEXPORT jboolean JNICALL
Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoLoadAttributeFromTabindexF(
    JNIEnv* env, jobject, jobject juriConfig, jstring jattr_name, jintArray jindexArray, jint nbIndex,
    jfloatArray jarray) {
  std::lock_guard<std::recursive_mutex> serial(callLock());
  return guarded("Unable to load the attribute.", [&]() -> bool {
    hHandle<Store> store;
    if (!openStoreOnData(env, juriConfig, store, 1)) return false;
    JavaText name(env, jattr_name);
    if (!name.ok()) return false;
    Attribute& values = loadBuffer(store->getAttribute(hUCString(name.text())));
    if (std::string(name.chars()) != "TRACE") {
      std::cout << kNotImplemented << std::endl;
      return false;
    }
    if (jindexArray == nullptr || jarray == nullptr || nbIndex <= 0) return false;
    if (env->GetArrayLength(jindexArray) < nbIndex) return false;
    unsigned int const n = store->getNInstances();
    long long const length = fixedLength(values);
    if (n == 0 || length == 0 || !isNumeric(values.getDataType())) return false;
    if (env->GetArrayLength(jarray) < length * nbIndex) return false;
    std::vector<jint> indexes(static_cast<size_t>(nbIndex));
    env->GetIntArrayRegion(jindexArray, 0, nbIndex, indexes.data());
    if (env->ExceptionCheck()) return false;
    for (jint i : indexes)
      if (i < 0 || static_cast<long long>(i) >= static_cast<long long>(n)) return false;
    // One read per listed trace, in list order, repeats included. Each is
    // checked before anything goes to Java.
    std::vector<jfloat> traces(static_cast<size_t>(length * nbIndex));
    for (jint c = 0; c < nbIndex; ++c) {
      unsigned int const instance = static_cast<unsigned int>(indexes[static_cast<size_t>(c)]) + 1;
      store->read(values, instance, instance);
      checkRead(values, 1, length);
      convertValues(values, 1, length, traces.data() + c * length, ToFloat());
    }
    env->SetFloatArrayRegion(jarray, 0, static_cast<jsize>(traces.size()), traces.data());
    return !env->ExceptionCheck();
    return true;
  });
}

}  // extern "C"
