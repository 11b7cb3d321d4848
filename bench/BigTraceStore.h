#ifndef BENCH_BIGTRACESTORE_H
#define BENCH_BIGTRACESTORE_H

// The stores of the data-server read benchmarks, in a project "bench" that
// the data-server stand-in serves from a scratch directory: "big", kept in
// the stand-in's memory and sent by reference, and "section", a SEG-Y file
// that the stand-in reads and converts at each read. Both hold `instances`
// instances of a TRACE of `samples` Float32 samples, sample k of instance t
// (from 0) holding t + k / samples.

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client/ClientAttributeSet.h"
#include "client/ClientProject.h"
#include "model/Attribute.h"

namespace benchsupport {

// The value of sample k of instance t (from 0).
inline float bigTraceSample(unsigned int t, unsigned int k, unsigned int samples) {
  return float(t) + float(k) / float(samples);
}

// The values of instances 0 to instances - 1, one after another, in this
// host's order: what a read of all of them gives.
inline std::vector<char> bigTraceBytes(unsigned int instances, unsigned int samples) {
  std::vector<char> bytes(std::size_t(instances) * samples * sizeof(float));
  float* values = reinterpret_cast<float*>(bytes.data());
  for (unsigned int t = 0; t < instances; ++t)
    for (unsigned int k = 0; k < samples; ++k) values[std::size_t(t) * samples + k] = bigTraceSample(t, k, samples);
  return bytes;
}

inline void writeText(std::string const& path, char const* text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return;
  std::fputs(text, f);
  std::fclose(f);
}

// A scratch directory for the release and the projects (empty on failure).
inline std::string scratchDirectory(char const* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
  char* made = ::mkdtemp(&pattern[0]);
  return made != nullptr ? made : "";
}

// Makes dir/rel (the system tables) and dir/projects/bench, and points this
// process and the stand-ins it starts at them, the stand-in as the data
// server of every catalog.
inline void prepareServedProjects(std::string const& dir, char const* standin) {
  for (char const* sub : {"/rel", "/rel/SystemFiles", "/projects", "/projects/bench"})
    ::mkdir((dir + sub).c_str(), 0700);
  writeText(dir + "/rel/SystemFiles/SystemPropertyTable2.txt", "");
  writeText(dir + "/rel/SystemFiles/AttributeDefTable4.txt",
            "ATTRIBUTESET.SEQUENCE HINT32 1\nTRACE HFLOAT32 vector\nINLINE HINT32 1\nCROSSLINE HINT32 1\n"
            "CMP HINT32 1\n");
  writeText(dir + "/rel/SystemFiles/KelvoAttributeTranslations3.txt",
            "TRACE Hesk(float32()) Local(float32()) TRACE HFLOAT32 vector\n"
            "INLINE Hesk(int32()) Local(int32()) INLINE HINT32 1\n"
            "CROSSLINE Hesk(int32()) Local(int32()) CROSSLINE HINT32 1\n"
            "CMP Hesk(int32()) Local(int32()) CMP HINT32 1\n");
  writeText(dir + "/rel/SystemFiles/RulmAttributeTranslations3.txt",
            "INLINE Hesk(int32()) Local(int32()) INLINE HINT32 1\n"
            "CROSSLINE Hesk(int32()) Local(int32()) CROSSLINE HINT32 1\n"
            "CMP Hesk(int32()) Local(int32()) CMP HINT32 1\n");
  ::setenv("HREL", (dir + "/rel").c_str(), 1);
  ::setenv("HESK_DOMAIN", "example.org", 1);
  ::setenv("HDATABASES_DATABASECONFIG", (dir + "/missing.ini").c_str(), 1);
  ::setenv("KELVO_STANDIN_PROJECTS", (dir + "/projects").c_str(), 1);
  ::setenv("KELVO_STANDIN_IDLE", "600", 1);
  ::setenv("SP_CAPI_DATASERVER", standin, 1);
  for (char const* name : {"KELVO_STANDIN_LOG", "KELVO_STANDIN_SCRIPT", "HSERVER", "SP_CAPI_TRANSLATIONS"})
    ::unsetenv(name);
}

// Writes the store "big" of the project through a client attribute set, in
// slices of 4096 instances.
inline void writeBigTraceStore(hHandle<ClientProject> const& project, unsigned int instances, unsigned int samples) {
  ClientAttributeSet set(project);
  set.create(hLCString("big"), hLCString("seismic"), hLCString("3d"), KeyList(), nullptr);
  set.addInstances(instances);
  set.addAttribute(Attribute("TRACE", "", hFLOAT32, int(samples), 0.0, 0.0));
  unsigned int const slice = 4096;
  Attribute values("TRACE", "", hFLOAT32, int(samples), 0.0, 0.0);
  values.resize(slice, nullptr, nullptr, nullptr);
  for (unsigned int first = 1; first <= instances; first += slice) {
    for (unsigned int i = 0; i < slice; ++i)
      for (unsigned int k = 0; k < samples; ++k)
        values.getFloat32Pointer(i + 1)[k] = bigTraceSample(first - 1 + i, k, samples);
    set.write(values, first, first + slice - 1);
  }
  set.close();
}

// Writes the SEG-Y store "section" into the project's directory: a file of
// IEEE samples in big-endian order (format 5), 2 ms apart, whose trace t
// (from 0) has the keys INLINE t / 256 + 1 (byte 189) and CROSSLINE
// t % 256 + 1 (byte 193) and CMP t + 1 (byte 21), and its layout.
inline bool writeBigSegyStore(std::string const& projectDirectory, unsigned int instances, unsigned int samples) {
  auto put = [](unsigned char* at, int width, std::uint32_t value) {
    for (int i = 0; i < width; ++i) at[i] = static_cast<unsigned char>(value >> (8 * (width - 1 - i)));
  };
  std::FILE* f = std::fopen((projectDirectory + "/section.sgy").c_str(), "wb");
  if (f == nullptr) return false;
  std::vector<unsigned char> head(3600, 0);
  std::memset(head.data(), 0x40, 3200);  // EBCDIC blanks
  put(&head[3200 + 16], 2, 2000);
  put(&head[3200 + 20], 2, samples);
  put(&head[3200 + 24], 2, 5);
  bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
  std::vector<unsigned char> record(240 + 4 * std::size_t(samples));
  for (unsigned int t = 0; ok && t < instances; ++t) {
    std::fill(record.begin(), record.begin() + 240, 0);
    put(&record[20], 4, t + 1);
    put(&record[188], 4, t / 256 + 1);
    put(&record[192], 4, t % 256 + 1);
    for (unsigned int k = 0; k < samples; ++k) {
      float const value = bigTraceSample(t, k, samples);
      std::uint32_t word;
      std::memcpy(&word, &value, 4);
      put(&record[240 + 4 * k], 4, word);
    }
    ok = std::fwrite(record.data(), 1, record.size(), f) == record.size();
  }
  ok = std::fclose(f) == 0 && ok;
  writeText(projectDirectory + "/section.syf",
            "FORMAT RULM\nSTORECLASS seismic\nSTORESUBCLASS 3d\nKEYNAMES INLINE CROSSLINE\n"
            "INLINE a trace 189 int4\nCROSSLINE b trace 193 int4\n");
  return ok;
}

}  // namespace benchsupport

#endif
