#include "framework/KelvoNativeCodeLoader.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "client/UnreachableServers.h"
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
// each), the caches and the stores; each call holds the lock for its native
// work, so the calls run one after another and each gets the answer it
// would get alone. Java is never called under it: a call reads what it
// needs from Java before it takes the lock and calls Java back after it
// let the lock go, so that a call-back may hand an entry-point call to
// another Java thread and wait for it. A waiting call waits as long as the
// running one takes, which its own time-outs bound; when that one failed
// because a data server was not there or did not answer in time, the calls
// waiting for the same data host fail at once with its reason (each call
// marks its start with UnreachableServers::Call before it waits).
std::mutex& callLock() {
  static std::mutex* const lock = new std::mutex;
  return *lock;
}

using Serial = std::lock_guard<std::mutex>;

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

// A text that Java passed: its characters, and whether there were any (a
// null string, or one whose characters the JVM did not give, has none).
struct Text {
  Text(JNIEnv* env, jstring s) {
    JavaText chars(env, s);
    ok = chars.ok();
    text = chars.text();
  }
  hString text;
  bool ok = false;
};

hHandle<ProjectCatalog> getKelvoProjectCatalog(Text const& host) {
  if (!host.ok) return hHandle<ProjectCatalog>();
  auto found = map_projectCatalog.find(createKeyForKelvoProjectCatalog(host.text));
  return found == map_projectCatalog.end() ? hHandle<ProjectCatalog>() : found->second;
}

hHandle<Project> getKelvoProject(Text const& host, Text const& project) {
  if (!host.ok || !project.ok) return hHandle<Project>();
  auto found = map_project.find(createKeyForKelvoProject(host.text, project.text));
  return found == map_project.end() ? hHandle<Project>() : found->second;
}

// What a data descriptor names (its four getters, read before the lock).
struct DataDescriptor {
  Text project;
  Text host;
  Text dataName;
};

hHandle<Store> getKelvoStore(DataDescriptor const& data) {
  hString const key = createKeyForKelvoStore(data.host.text, data.project.text, data.dataName.text);
  auto found = map_store.find(key);
  if (found != map_store.end()) return found->second;
  hHandle<Store> store = StoreFactory::create(getKelvoProject(data.host, data.project));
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

// Calls the four methods of the data descriptor (before the lock). Null
// when the descriptor is null, lacks one of them, or one of them fails or
// answers null (the type may be null); a Java exception then stays pending.
std::unique_ptr<DataDescriptor> readDescriptor(JNIEnv* env, jobject juriConfig) {
  if (juriConfig == nullptr) return nullptr;
  LocalRef<jclass> type(env, env->GetObjectClass(juriConfig));
  char const* const signature = "()Ljava/lang/String;";
  jmethodID getProject = methodOf(env, type.get(), "getProject", signature);
  if (getProject == nullptr) return nullptr;
  jmethodID getServerHost = methodOf(env, type.get(), "getServerHost", signature);
  if (getServerHost == nullptr) return nullptr;
  jmethodID getDataName = methodOf(env, type.get(), "getDataName", signature);
  if (getDataName == nullptr) return nullptr;
  jmethodID getKELVOType = methodOf(env, type.get(), "getKELVOType", signature);
  if (getKELVOType == nullptr) return nullptr;

  LocalRef<jstring> project(env, callText(env, juriConfig, getProject));
  if (project.get() == nullptr) return nullptr;
  LocalRef<jstring> host(env, callText(env, juriConfig, getServerHost));
  if (host.get() == nullptr) return nullptr;
  LocalRef<jstring> dataName(env, callText(env, juriConfig, getDataName));
  if (dataName.get() == nullptr) return nullptr;
  LocalRef<jstring> kelvoType(env, callText(env, juriConfig, getKELVOType));
  if (env->ExceptionCheck()) return nullptr;

  std::unique_ptr<DataDescriptor> data(
      new DataDescriptor{Text(env, project.get()), Text(env, host.get()), Text(env, dataName.get())});
  if (!data->dataName.ok) return nullptr;
  return data;
}

// Resolves the data descriptor to its cached store and opens the store as
// version unless it is open (under the lock). False when the store cannot
// be made or opened (that is written to standard output).
bool openStoreOnData(DataDescriptor const& data, hHandle<Store>& store, int version) {
  try {
    store = getKelvoStore(data);
    if (!store->isOpen()) store->open(hLCString(data.dataName.text), version, hLCString(), hLCString(), nullptr);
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

bool putInts(JNIEnv* env, jintArray array, jsize offset, Attribute const& values, unsigned int first,
             long long count) {
  return putValues(env, array, offset, values, first, count, hINT32, &JNIEnv::SetIntArrayRegion, ToInt());
}

// Values per instance of a fixed-length attribute; 0 for a variable length.
long long fixedLength(Attribute const& a) {
  int const length = a.getLength();
  return length > 0 ? length : 0;
}

// The two attributes the loads read into in turn (see PieceReader), kept
// from one load to the next so that a repeated load reuses their buffers:
// each the attribute of the description, with the values of the last load
// when that was of the same name, type and length.
Attribute* loadBuffers(Attribute const& description) {
  static Attribute* const kept = new Attribute[2];
  for (int i = 0; i < 2; ++i) {
    if (!(kept[i].getNameID() == description.getNameID() && kept[i].getDataType() == description.getDataType() &&
          kept[i].getLength() == description.getLength() && !kept[i].hasDataHandler()))
      kept[i] = description;
  }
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

// The bytes of values a load reads at once. A load reads its range in
// pieces of about this size (one instance at least) and writes each piece
// into the Java array once it is read: no buffer of the whole range is
// made. Every piece is an exchange with the data server, whose waits add
// up over small pieces; the piece written last is the copy that the reads
// do not hide.
constexpr long long kPieceBytes = 16 << 20;

// Reads the pieces of a load into two buffers in turn, one piece ahead of
// the piece being written into the Java array: the first on the calling
// thread, each later one on a thread of its own while the calling thread
// writes the one before (the reading waits on the data server, the writing
// copies), so that the load takes about as long as its reads. The reading
// thread continues the calling thread's call (UnreachableServers), and what
// a read raises is raised again on the calling thread. A load of one piece
// starts no thread.
class PieceReader {
 public:
  PieceReader(Store& store, Attribute* buffers)
      : myStore(store), myBuffers(buffers), myCallBegan(UnreachableServers::Call::began()) {}
  ~PieceReader() {
    if (!myThread.joinable()) return;
    {
      std::unique_lock<std::mutex> lock(myMutex);
      myDone.wait(lock, [this] { return !myBusy; });
      myQuit = true;
    }
    myWork.notify_one();
    myThread.join();
  }
  PieceReader(PieceReader const&) = delete;
  PieceReader& operator=(PieceReader const&) = delete;

  // Reads instances first to last into the next buffer: the first piece at
  // once, every later one ahead, on the reading thread.
  void read(unsigned int first, unsigned int last) {
    Attribute& into = myBuffers[myNext];
    myNext ^= 1;
    myLast = &into;
    if (!myStarted) {
      myStarted = true;
      myStore.read(into, first, last);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(myMutex);
      myJob = Job{&into, first, last};
      myBusy = true;
    }
    if (myThread.joinable())
      myWork.notify_one();
    else
      myThread = std::thread([this] { myRun(); });
  }
  // The buffer of the last read once it is done; raises what it raised.
  Attribute& wait() {
    std::unique_lock<std::mutex> lock(myMutex);
    myDone.wait(lock, [this] { return !myBusy; });
    if (myFailure) std::rethrow_exception(std::exchange(myFailure, nullptr));
    return *myLast;
  }

 private:
  struct Job {
    Attribute* into;
    unsigned int first;
    unsigned int last;
  };

  void myRun() {
    UnreachableServers::Call call(myCallBegan);
    std::unique_lock<std::mutex> lock(myMutex);
    for (;;) {
      myWork.wait(lock, [this] { return myBusy || myQuit; });
      if (myQuit) return;
      Job const job = myJob;
      lock.unlock();
      std::exception_ptr failure;
      try {
        myStore.read(*job.into, job.first, job.last);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      myFailure = failure;
      myBusy = false;
      myDone.notify_all();
    }
  }

  Store& myStore;
  Attribute* myBuffers;
  std::uint64_t myCallBegan;
  int myNext = 0;
  Attribute* myLast = nullptr;
  bool myStarted = false;
  std::mutex myMutex;
  std::condition_variable myWork;
  std::condition_variable myDone;
  Job myJob{nullptr, 0, 0};
  bool myBusy = false;
  bool myQuit = false;
  std::exception_ptr myFailure;
  std::thread myThread;
};

// Writes count values of the attribute, from the first value of instance
// first on, into the Java array from element 0 on (the caller checked its
// length): reads as many instances as the values take, in pieces, into the
// two buffers, and gives each piece to put(offset, values, n), which writes
// its first n values at element offset. Each piece's read is checked before
// it goes to Java; a failed check ends the load with the pieces before it
// written.
template <class Put>
bool loadInPieces(hHandle<Store> const& store, Attribute* buffers, unsigned int first, long long count,
                  long long length, Put put) {
  long long const instanceBytes = std::max(1, buffers[0].getNBytes());
  long long const perPiece = std::max<long long>(1, kPieceBytes / instanceBytes);
  PieceReader reader(*store, buffers);
  // The instances of the piece after the one written, from its first on.
  unsigned int next = first;
  long long asked = 0;  // values asked for so far
  auto readNext = [&]() -> unsigned int {
    long long const needed = (count - asked + length - 1) / length;
    unsigned int const n = static_cast<unsigned int>(std::min(perPiece, needed));
    reader.read(next, next + n - 1);
    next += n;
    asked += static_cast<long long>(n) * length;
    return n;
  };
  long long written = 0;
  unsigned int n = readNext();
  while (written < count) {
    Attribute& values = reader.wait();
    unsigned int const pieceInstances = n;
    if (asked < count) n = readNext();
    checkRead(values, pieceInstances, length);
    long long const taken = std::min(static_cast<long long>(pieceInstances) * length, count - written);
    if (!put(static_cast<jsize>(written), values, taken)) return false;
    written += taken;
  }
  return true;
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

// One call of the information object, collected under the lock and made
// after it.
struct InfoCall {
  enum Kind { NbElements, AttributeName, KeyName, Statistic, Property };
  Kind kind;
  hString name;  // of the attribute, key or property
  hString value;  // of the property
  int number = 0;  // the count of elements, the kind of an attribute or key
  double minimum = 0;
  double maximum = 0;
};

// The calls that describe a store, in order.
class Description {
 public:
  void nbElements(unsigned int n) { myCalls.push_back({InfoCall::NbElements, hString(), hString(), int(n)}); }
  void attribute(hString const& name, int kind) { myCalls.push_back({InfoCall::AttributeName, name, hString(), kind}); }
  void key(hString const& name, int kind) { myCalls.push_back({InfoCall::KeyName, name, hString(), kind}); }
  void statistic(hString const& name, double minimum, double maximum) {
    myCalls.push_back({InfoCall::Statistic, name, hString(), 0, minimum, maximum});
  }
  void property(char const* name, hString const& value) {
    myCalls.push_back({InfoCall::Property, hString(name), value});
  }
  std::vector<InfoCall> const& calls() const { return myCalls; }

 private:
  std::vector<InfoCall> myCalls;
};

// Makes the calls of the description on the information object, in order;
// false when a call could not be made or raised a Java exception, which
// stops the description there.
bool deliver(JNIEnv* env, jobject info, InfoMethods const& methods, Description const& description) {
  for (InfoCall const& call : description.calls()) {
    if (call.kind == InfoCall::NbElements) {
      env->CallVoidMethod(info, methods.setNbElements, static_cast<jint>(call.number));
      if (env->ExceptionCheck()) return false;
      continue;
    }
    LocalRef<jstring> name(env, newString(env, call.name.c_str()));
    if (name.get() == nullptr) return false;
    switch (call.kind) {
      case InfoCall::AttributeName:
      case InfoCall::KeyName:
        env->CallVoidMethod(info, call.kind == InfoCall::KeyName ? methods.addKeyAttributeName : methods.addAttributeName,
                            name.get(), static_cast<jint>(call.number));
        break;
      case InfoCall::Statistic:
        env->CallVoidMethod(info, methods.addStatisticOnAttribute, name.get(), nearestFloat(call.minimum),
                            nearestFloat(call.maximum));
        break;
      default: {
        LocalRef<jstring> value(env, newString(env, call.value.c_str()));
        if (value.get() == nullptr) return false;
        env->CallVoidMethod(info, methods.setProperty, name.get(), value.get());
      }
    }
    if (env->ExceptionCheck()) return false;
  }
  return true;
}

// 2 for floating-point data, 1 for everything else.
int kindOf(Attribute const& a) { return a.getDataType() == hFLOAT32 || a.getDataType() == hFLOAT64 ? 2 : 1; }

// The statistics line and call of an attribute.
void reportStatistics(Description& description, Attribute const& a) {
  double minimum = 0;
  double maximum = 0;
  long long count = 0;
  a.getStatisticValues(minimum, maximum, count);
  std::cout << "+++++Stats on Attribute is :" << minimum << "," << maximum << std::endl;
  description.statistic(a.getName(), minimum, maximum);
}

hString formatted(char const* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return hString(buffer);
}

// The description of a store; its lines go to standard output as they are
// made.
void describeStore(Description& description, hHandle<Store> const& store) {
  std::list<Attribute> const attributes = store->getAttributeList();
  description.nbElements(store->getNInstances());
  KeyList const keys = store->getKeyList();
  std::vector<hString> keyNames;
  for (KeyList::const_iterator key = keys.beginKey(); key != keys.endKey(); ++key) {
    std::cout << "+++++KEY Attribute is: " << key->getName().c_str() << std::endl;
    reportStatistics(description, *key);
    description.key(key->getName(), kindOf(*key));
    keyNames.push_back(key->getName());
  }
  // Only the keys that exist are reported.
  if (keyNames.size() >= 1) {
    std::cout << "+++++PRIMARY KEY is: " << keyNames[0].c_str() << std::endl;
    if (keyNames.size() >= 2) std::cout << "+++++SECONDARY KEY is: " << keyNames[1].c_str() << std::endl;
    description.property("Primary Key", keyNames[0]);
    if (keyNames.size() >= 2) description.property("Secondary Key", keyNames[1]);
  }
  for (Attribute const& a : attributes) {
    hString const name = a.getName();
    if (name == "INLINE" || name == "CROSSLINE") continue;
    if (name == "TRACE") {
      std::cout << "================== Length: " << a.getLength() << std::endl;
      char length[32];
      std::snprintf(length, sizeof length, "%d", a.getLength());
      description.property("Length", hString(length));
      description.property("SampleRate", formatted("%f", static_cast<float>(a.getSampleRate())));
      description.property("FirstTime", formatted("%f", static_cast<float>(a.getFirstTime())));
      continue;
    }
    std::cout << "++++Attribute is: " << name.c_str() << std::endl;
    reportStatistics(description, a);
    description.attribute(name, kindOf(a));
  }
}

void describeMapdata(Description& description, MapdataReader const& reader, hHandle<Store> const& store) {
  hString x, y, value, locator;
  reader.getNames(x, y, value, locator);
  description.nbElements(store->getNInstances());
  description.key(x, 1);
  description.key(y, 1);
  description.attribute(value, 2);
}

}  // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoOpenConnection(
    JNIEnv* env, jobject, jstring jhost_name) {
  UnreachableServers::Call call;
  Text const host(env, jhost_name);
  Serial serial(callLock());
  char const* const failure = "Unable to Open Connection!!!!!!!!!!!";
  return guarded(failure, [&]() -> bool {
    if (!host.ok) return false;
    hLCString const lowerHost(host.text);
    hString const key = createKeyForKelvoProjectCatalog(host.text);
    if (map_projectCatalog.find(key) != map_projectCatalog.end()) return true;
    hHandle<ProjectCatalog> catalog = ProjectCatalogFactory::create(lowerHost, ProjectType::KELVO, lowerHost);
    map_projectCatalog[key] = catalog;
    return true;
  });
}

JNIEXPORT jboolean JNICALL Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoOpenProject(
    JNIEnv* env, jobject, jstring jhost_name, jstring jproject_name) {
  UnreachableServers::Call call;
  Text const host(env, jhost_name);
  Text const name(env, jproject_name);
  Serial serial(callLock());
  char const* const failure = "Unable to Open Project!!!!!!!!!!!";
  return guarded(failure, [&]() -> bool {
    if (!host.ok || !name.ok) return false;
    hHandle<ProjectCatalog> catalog = getKelvoProjectCatalog(host);
    hString const key = createKeyForKelvoProject(host.text, name.text);
    hHandle<Project> project;
    auto found = map_project.find(key);
    if (found != map_project.end()) {
      project = found->second;
    } else {
      project = ProjectFactory::create(catalog);
      map_project[key] = project;
    }
    if (!project->isOpen()) project->open(hLCString(name.text));
    return true;
  });
}

JNIEXPORT jboolean JNICALL Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoGetContents(
    JNIEnv* env, jobject, jstring jhost_name, jstring jproject_name, jstring jtype, jobject data_list) {
  UnreachableServers::Call call;
  if (data_list == nullptr) return JNI_FALSE;
  LocalRef<jclass> listClass(env, env->GetObjectClass(data_list));
  jmethodID append = methodOf(env, listClass.get(), "append", "(Ljava/lang/String;)V");
  if (append == nullptr) return JNI_FALSE;
  Text const host(env, jhost_name);
  Text const projectName(env, jproject_name);
  Text const type(env, jtype);
  // The names, collected under the lock and appended after it.
  std::vector<std::string> names;
  jboolean listed;
  {
    Serial serial(callLock());
    listed = guarded("Unable to list the stores of the project.", [&]() -> bool {
      if (!type.ok) return false;
      hHandle<Project> project = getKelvoProject(host, projectName);
      hHandle<std::list<hLCString> > stores = project->getStoreList(hLCString(type.text), hLCString());
      for (hLCString const& store : *stores) {
        // Stores are listed as "store.version": the store is the part before
        // the first '.', or the whole name when it has none.
        std::string name(store.c_str(), static_cast<size_t>(store.length()));
        names.push_back(name.substr(0, name.find('.')));
      }
      return true;
    });
  }
  if (!listed) return JNI_FALSE;
  for (std::string const& name : names) {
    LocalRef<jstring> text(env, newString(env, name.c_str()));
    if (text.get() == nullptr) return JNI_FALSE;
    env->CallVoidMethod(data_list, append, text.get());
    if (env->ExceptionCheck()) return JNI_FALSE;
  }
  return JNI_TRUE;
}

JNIEXPORT jboolean JNICALL Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoGetDataInfo(
    JNIEnv* env, jobject, jobject juriConfig, jobject jdatasetInfo) {
  UnreachableServers::Call call;
  std::unique_ptr<DataDescriptor> const data = readDescriptor(env, juriConfig);
  if (data == nullptr || jdatasetInfo == nullptr) return JNI_FALSE;
  InfoMethods const methods(env, jdatasetInfo);
  if (!methods.found()) return JNI_FALSE;
  // The calls, collected under the lock and made after it.
  Description description;
  jboolean described;
  {
    Serial serial(callLock());
    described = guarded("Unable to describe the data.", [&]() -> bool {
      hHandle<Store> store;
      if (!openStoreOnData(*data, store, 0)) return false;
      MapdataReader reader(store);
      if (reader.isValid())
        describeMapdata(description, reader, store);
      else
        describeStore(description, store);
      return true;
    });
  }
  if (!described) return JNI_FALSE;
  return deliver(env, jdatasetInfo, methods, description) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoLoadAttributeI(
    JNIEnv* env, jobject, jobject juriConfig, jstring jattr_name, jintArray jarray) {
  UnreachableServers::Call call;
  std::unique_ptr<DataDescriptor> const data = readDescriptor(env, juriConfig);
  if (data == nullptr) return JNI_FALSE;
  Text const name(env, jattr_name);
  Serial serial(callLock());
  return guarded("Unable to load the attribute.", [&]() -> bool {
    hHandle<Store> store;
    if (!openStoreOnData(*data, store, 0)) return false;
    if (!name.ok || jarray == nullptr) return false;
    unsigned int const n = store->getNInstances();
    if (n == 0) return false;
    Attribute* const buffers = loadBuffers(store->getAttribute(hUCString(name.text)));
    Attribute const& values = buffers[0];
    long long const length = fixedLength(values);
    if (!isNumeric(values.getDataType()) || length == 0) return false;
    if (static_cast<long long>(env->GetArrayLength(jarray)) < static_cast<long long>(n)) return false;
    return loadInPieces(store, buffers, 1, n, length, [&](jsize offset, Attribute const& piece, long long count) {
      return putInts(env, jarray, offset, piece, 1, count);
    });
  });
}

JNIEXPORT jboolean JNICALL Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoLoadAttributeF(
    JNIEnv* env, jobject, jobject juriConfig, jstring jattr_name, jfloatArray jarray, jint index, jint nb) {
  UnreachableServers::Call call;
  std::unique_ptr<DataDescriptor> const data = readDescriptor(env, juriConfig);
  if (data == nullptr) return JNI_FALSE;
  Text const name(env, jattr_name);
  Serial serial(callLock());
  return guarded("Unable to load the attribute.", [&]() -> bool {
    hHandle<Store> store;
    if (!openStoreOnData(*data, store, 1)) return false;
    if (!name.ok || jarray == nullptr) return false;
    unsigned int const n = store->getNInstances();
    Attribute* const buffers = loadBuffers(store->getAttribute(hUCString(name.text)));
    Attribute const& values = buffers[0];
    long long const arrayLength = env->GetArrayLength(jarray);
    auto put = [&](jsize offset, Attribute const& piece, long long count) {
      return putFloats(env, jarray, offset, piece, 1, count);
    };
    if (index == -1 || nb == -1) {
      // The whole attribute: n values from instance 1 on.
      long long const length = fixedLength(values);
      if (n == 0 || !isNumeric(values.getDataType()) || length == 0) return false;
      if (arrayLength < static_cast<long long>(n)) return false;
      return loadInPieces(store, buffers, 1, n, length, put);
    }
    if (std::string(name.text.c_str()) != "TRACE") {
      std::cout << kNotImplemented << std::endl;
      return false;
    }
    if (index < 0 || nb < 1 || static_cast<long long>(index) + nb > static_cast<long long>(n)) return false;
    long long const length = fixedLength(values);
    if (length == 0 || !isNumeric(values.getDataType())) return false;
    if (arrayLength < length * nb) return false;
    unsigned int const first = static_cast<unsigned int>(index) + 1;
    return loadInPieces(store, buffers, first, length * nb, length, put);
  });
}

JNIEXPORT jboolean JNICALL
Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoLoadAttributeFromTabindexF(
    JNIEnv* env, jobject, jobject juriConfig, jstring jattr_name, jintArray jindexArray, jint nbIndex,
    jfloatArray jarray) {
  UnreachableServers::Call call;
  std::unique_ptr<DataDescriptor> const data = readDescriptor(env, juriConfig);
  if (data == nullptr) return JNI_FALSE;
  Text const name(env, jattr_name);
  Serial serial(callLock());
  return guarded("Unable to load the attribute.", [&]() -> bool {
    hHandle<Store> store;
    if (!openStoreOnData(*data, store, 1)) return false;
    if (!name.ok) return false;
    Attribute& values = loadBuffers(store->getAttribute(hUCString(name.text)))[0];
    if (std::string(name.text.c_str()) != "TRACE") {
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
  });
}

}  // extern "C"
