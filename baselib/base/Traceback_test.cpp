/*
 * Tests the tracer's ELF symbol reader, its printed traceback and its page-based memory. ElfFile
 * builds a small 64-bit ELF image by hand: a header, one program header, a symbol table, a string
 * table and section headers. Each failure case changes one field of that image and checks the
 * reason that readSymbols prints. Tracebacks are produced through tracebackTestCaller with
 * standard error captured and split into lines. Every readSymbols call sits between trace_init_
 * and trace_clean_, because the symbol names it returns live in the tracer's memory.
 */
#include "baselib/base/Traceback.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "utility/testing/TestSupport.h"

// Kept out of line so that it has a frame of its own; the tests expect that frame to be named in
// the first printed frame.
extern "C" __attribute__((noinline)) void tracebackTestCaller() {
  traceback_();
  asm volatile("");  // keeps the call from becoming a tail call
}

namespace {

// Splits on '\n' and keeps empty lines in between, but a final '\n' adds no empty element:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines(std::string const& text) {
  std::vector<std::string> result;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    result.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

// --- a small ELF file made by hand -----------------------------------------------

struct ElfFile {
  Elf64_Ehdr header{};
  std::vector<Elf64_Sym> symbols;
  // Starts with one NUL, so name offset 0, used by the all-zero symbol at index 0, is the empty
  // name.
  std::string names{'\0'};
  uint32_t symbolSectionType = SHT_SYMTAB;
  // Index of the string table among the section headers: 0 is the null section, 1 the symbols and
  // 2 the strings.
  uint32_t symbolLink = 2;
  uint32_t stringSectionType = SHT_STRTAB;
  bool withSymbols = true;
  size_t cutTo = 0;  // when not 0, the file ends there

  // A little-endian x86-64 ET_DYN header whose program and section header offsets and section
  // count are left at 0 for write to fill in. Of the four symbols, only alpha and gamma are
  // functions defined in a section, which is why the tests expect two symbols.
  ElfFile() {
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_DYN;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_phentsize = sizeof(Elf64_Phdr);
    header.e_phnum = 1;
    header.e_shentsize = sizeof(Elf64_Shdr);
    symbols.push_back(Elf64_Sym{});
    add("alpha", STT_FUNC, 1, 0x1000, 0x20);
    add("table", STT_OBJECT, 1, 0x3000, 0x40);
    add("undefined", STT_FUNC, SHN_UNDEF, 0, 0);
    add("gamma", STT_FUNC, 1, 0x2000, 0x10);
  }

  // st_name is the offset of the name before it is appended: alpha gets 1 and table gets 7.
  void add(char const* name, unsigned type, uint16_t section, uint64_t value, uint64_t size) {
    Elf64_Sym symbol{};
    symbol.st_name = static_cast<uint32_t>(names.size());
    symbol.st_info = ELF64_ST_INFO(STB_GLOBAL, type);
    symbol.st_shndx = section;
    symbol.st_value = value;
    symbol.st_size = size;
    symbols.push_back(symbol);
    names += name;
    names += '\0';
  }

  // Lays out the header (64 bytes), one zeroed PT_LOAD header at 64, the symbols at 120 and the
  // names at 240. For the default symbols the names take 29 bytes, padded from 269 to 272, so the
  // section headers run from 272 to 464. This is why cutTo 400 ends the file inside them.
  std::string write(std::string const& path) {
    std::string bytes(sizeof(Elf64_Ehdr), '\0');
    Elf64_Phdr program{};
    program.p_type = PT_LOAD;
    // Filled only when a case has not set it and there is a program header, so e_phnum 0 keeps
    // e_phoff at 0.
    if (header.e_phoff == 0 && header.e_phnum != 0) header.e_phoff = bytes.size();
    bytes.append(reinterpret_cast<char const*>(&program), sizeof program);
    uint64_t symbolOffset = bytes.size();
    bytes.append(reinterpret_cast<char const*>(symbols.data()), symbols.size() * sizeof(Elf64_Sym));
    uint64_t stringOffset = bytes.size();
    bytes += names;
    while (bytes.size() % 8 != 0) bytes += '\0';
    std::vector<Elf64_Shdr> sections(1);
    if (withSymbols) {
      Elf64_Shdr table{};
      table.sh_type = symbolSectionType;
      table.sh_offset = symbolOffset;
      table.sh_size = symbols.size() * sizeof(Elf64_Sym);
      table.sh_entsize = sizeof(Elf64_Sym);
      table.sh_link = symbolLink;
      sections.push_back(table);
    }
    Elf64_Shdr strings{};
    strings.sh_type = stringSectionType;
    strings.sh_offset = stringOffset;
    strings.sh_size = names.size();
    sections.push_back(strings);
    // A case that sets e_shnum keeps its own values, e.g. one section at offset 0.
    if (header.e_shoff == 0 && header.e_shnum == 0) {
      header.e_shoff = bytes.size();
      header.e_shnum = static_cast<uint16_t>(sections.size());
    }
    bytes.append(reinterpret_cast<char const*>(sections.data()), sections.size() * sizeof(Elf64_Shdr));
    // The header is copied in last, because its offsets are known only once the layout is done.
    std::memcpy(&bytes[0], &header, sizeof header);
    if (cutTo != 0) bytes.resize(cutTo);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

// The process id keeps the files of concurrent test runs apart.
std::string testFile(char const* name) { return testing::TempDir() + "traceback_" + std::to_string(getpid()) + name; }

// Runs readSymbols on the file; what it printed.
std::string readFails(std::string const& path) {
  // Expects the read to fail, so the captured text holds only the reasons printed.
  EXPECT_EQ(trace_init_(), 0);
  Traceback::Table table;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Traceback::readSymbols(path.c_str(), 0, table));
  std::string err = captured(testing::internal::GetCapturedStderr);
  trace_clean_();
  return err;
}

TEST(Traceback, FunctionSymbolsOfAFileAreReadAtTheirLoadedAddresses) {
  std::string path = ElfFile().write(testFile("good"));
  ASSERT_EQ(trace_init_(), 0);
  Traceback::Table table;
  // Addresses are st_value plus the bias: alpha's 0x1000 becomes 0x501000, and its end adds the
  // size 0x20, giving 0x501020.
  ASSERT_TRUE(Traceback::readSymbols(path.c_str(), 0x500000, table));
  // The object symbol "table" and the undefined function are left out.
  ASSERT_EQ(table.count, 2u);
  EXPECT_STREQ(table.symbols[0].name, "alpha");
  EXPECT_EQ(table.symbols[0].start, 0x501000u);
  EXPECT_EQ(table.symbols[0].end, 0x501020u);
  EXPECT_STREQ(table.symbols[1].name, "gamma");
  EXPECT_EQ(table.symbols[1].start, 0x502000u);
  trace_clean_();
  std::remove(path.c_str());

  // A stripped file still names its exported functions.
  ElfFile stripped;
  // A dynamic symbol table is accepted as well as a full one.
  stripped.symbolSectionType = SHT_DYNSYM;
  path = stripped.write(testFile("dynamic"));
  ASSERT_EQ(trace_init_(), 0);
  // The same Table is reused after trace_clean_ and a new trace_init_.
  ASSERT_TRUE(Traceback::readSymbols(path.c_str(), 0, table));
  EXPECT_EQ(table.count, 2u);
  trace_clean_();
  std::remove(path.c_str());
}

TEST(Traceback, UnusableFilesAreReportedAndTheCallReturns) {
  struct Case {
    char const* what;
    std::function<void(ElfFile&)> change;
    char const* line;
  } const cases[] = {
      {"magic", [](ElfFile& f) { f.header.e_ident[1] = 'X'; }, "not a valid ELF file\n"},
      {"class", [](ElfFile& f) { f.header.e_ident[EI_CLASS] = ELFCLASS32; }, "file class not supported\n"},
      {"encoding", [](ElfFile& f) { f.header.e_ident[EI_DATA] = ELFDATA2MSB; }, "invalid data encoding\n"},
      {"file version", [](ElfFile& f) { f.header.e_ident[EI_VERSION] = 7; }, "invalid ELF file version\n"},
      {"type", [](ElfFile& f) { f.header.e_type = ET_REL; }, "not an executable ELF file\n"},
      {"version", [](ElfFile& f) { f.header.e_version = 9; }, "wrong version number in ELF file\n"},
      {"program header", [](ElfFile& f) { f.header.e_phnum = 0; }, "program header not found\n"},
      {"section header", [](ElfFile& f) { f.header.e_shnum = 1; f.header.e_shoff = 0; },
       "section header not found\n"},
      {"sections past the end", [](ElfFile& f) { f.cutTo = 400; }, "section header not found\n"},
      {"no symbols", [](ElfFile& f) { f.withSymbols = false; }, "no symbols were associated to this file\n"},
      {"no string table", [](ElfFile& f) { f.symbolLink = 0; },
       "the symbol table didn't have an associated string table, wtf??\n"},
      {"bad string table", [](ElfFile& f) { f.stringSectionType = SHT_PROGBITS; },
       "the associated string table for the symbol table is not valid!\n"},
      {"link past the sections", [](ElfFile& f) { f.symbolLink = 40; },
       "the associated string table for the symbol table is not valid!\n"},
      {"empty symbol table", [](ElfFile& f) { f.symbols.clear(); f.symbolLink = 2; },
       "there were no symbols in the symbol table!\n"},
  };
  // Each case starts from a fresh, valid ElfFile, so only its own change differs. Every reason is
  // followed by the same generic line.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ElfFile file;
    c.change(file);
    std::string path = file.write(testFile(c.what));
    EXPECT_EQ(readFails(path), std::string(c.line) + "btrace: Can't create executable symbol table\n");
    std::remove(path.c_str());
  }
  std::string text = testFile("text");
  std::ofstream(text) << "#!/bin/sh\necho this is no ELF file at all, just some text\n";
  EXPECT_EQ(readFails(text), "not a valid ELF file\nbtrace: Can't create executable symbol table\n");
  std::remove(text.c_str());
  std::string missing = testFile("missing");
  // A file that cannot be opened gets its own pair of lines, ending in "Can't open executable".
  EXPECT_EQ(readFails(missing), " couldn't open " + missing + "\nbtrace: Can't open executable\n");
}

TEST(Traceback, StrippedPositionIndependentLauncherIsReadQuietly) {
  // The Java launcher: a stripped 64-bit position-independent executable
  // whose only symbols are the functions it imports.
  char path[4096] = {};
  // realpath resolves any symlinks, so the ELF file itself is read; the test is skipped where
  // there is none.
  if (realpath("/usr/bin/java", path) == nullptr) GTEST_SKIP() << "no Java launcher here";
  std::ifstream launcher(path, std::ios::binary);
  Elf64_Ehdr header{};
  launcher.read(reinterpret_cast<char*>(&header), sizeof header);
  ASSERT_EQ(header.e_type, ET_DYN);
  ASSERT_EQ(trace_init_(), 0);
  Traceback::Table table;
  testing::internal::CaptureStderr();
  // A high load bias such as a library might get; success must come with nothing printed.
  EXPECT_TRUE(Traceback::readSymbols(path, 0x7f0000000000, table));
  EXPECT_EQ(captured(testing::internal::GetCapturedStderr), "");
  trace_clean_();
}

TEST(Traceback, PrintsTheCallersFramesWithTheirFunctionNames) {
  // The test program is a 64-bit executable, position-independent as the
  // compiler builds them by default.
  std::ifstream self("/proc/self/exe", std::ios::binary);
  Elf64_Ehdr header{};
  self.read(reinterpret_cast<char*>(&header), sizeof header);
  ASSERT_EQ(header.e_ident[EI_CLASS], ELFCLASS64);
  std::cout << "executable type " << header.e_type << (header.e_type == ET_DYN ? " (position-independent)" : "")
            << "\n";

  // With the variable unset, the level last set applies, which is 40 unless a test changed it.
  unsetenv("BTRACE_LEVEL");
  testing::internal::CaptureStderr();
  tracebackTestCaller();
  std::vector<std::string> printed = lines(captured(testing::internal::GetCapturedStderr));
  // At least the heading line and two frames.
  ASSERT_GE(printed.size(), 3u);
  EXPECT_EQ(printed[0], " Traceback:");
  // rfind at position 0 tests that the line starts with the prefix.
  EXPECT_EQ(printed[1].rfind("  #0  0x", 0), 0u) << printed[1];
  EXPECT_NE(printed[1].find("  tracebackTestCaller+0x"), std::string::npos) << printed[1];
  char path[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", path, sizeof path - 1), 0);
  EXPECT_NE(printed[1].find(std::string("(") + path + ")"), std::string::npos) << printed[1];
  // The heading plus at most 40 frames.
  EXPECT_LE(printed.size(), 41u);
  // The frames of the test framework are named as well.
  bool framework = false;
  // Passes when any printed line names a test framework function.
  for (std::string const& line : printed) framework = framework || line.find("testing") != std::string::npos;
  EXPECT_TRUE(framework);
}

TEST(Traceback, LevelLimitsTheFrames) {
  unsetenv("BTRACE_LEVEL");
  // 40 when no level was set, or when LevelLimitsTheFrames restored it.
  EXPECT_EQ(Traceback::level(), 40);
  linux_btrace_set_level(2);
  EXPECT_EQ(Traceback::level(), 2);
  testing::internal::CaptureStderr();
  tracebackTestCaller();
  // Level 2 gives the heading and two frames, 3 lines in all.
  EXPECT_EQ(lines(captured(testing::internal::GetCapturedStderr)).size(), 3u);
  // The variable overrides the level set by call: 1 gives the heading and one frame.
  setenv("BTRACE_LEVEL", "1", 1);
  EXPECT_EQ(Traceback::level(), 1);
  testing::internal::CaptureStderr();
  tracebackTestCaller();
  std::vector<std::string> printed = lines(captured(testing::internal::GetCapturedStderr));
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_NE(printed[1].find("tracebackTestCaller"), std::string::npos);
  // Level 0 prints nothing at all, not even the heading.
  setenv("BTRACE_LEVEL", "0", 1);
  testing::internal::CaptureStderr();
  tracebackTestCaller();
  EXPECT_EQ(captured(testing::internal::GetCapturedStderr), "");
  // Restores the level the other tests expect.
  linux_btrace_set_level(40);  // the level of a process that sets none
}

TEST(Traceback, TracerMemoryIsCarvedInEightByteStepsAndReleased) {
  ASSERT_EQ(trace_init_(), 0);
  // 12 bytes take 12 rounded down to 8, plus 8, which is 16; 8 bytes take 16; 1 byte takes 8.
  // Hence the gaps of 16 between a, b and c.
  auto* a = static_cast<char*>(trace_malloc(12));
  auto* b = static_cast<char*>(trace_malloc(8));
  auto* c = static_cast<char*>(trace_malloc(1));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
  EXPECT_EQ(b - a, 16);
  EXPECT_EQ(c - b, 16);
  std::memset(a, 1, 12);
  long page = sysconf(_SC_PAGESIZE);
  // Three pages is two or more, so this request gets a chunk of its own, returned just after the
  // chunk's three 8-byte header words.
  auto* big = static_cast<char*>(trace_malloc(static_cast<size_t>(3 * page)));
  ASSERT_NE(big, nullptr);
  // big minus the 24 header bytes is the start of the chunk, which lies on a page boundary.
  EXPECT_EQ((reinterpret_cast<uintptr_t>(big) - 24) % static_cast<uintptr_t>(page), 0u);
  std::memset(big, 2, static_cast<size_t>(3 * page));
  // A small request goes to a chunk with room, outside what was handed out.
  auto* d = static_cast<char*>(trace_malloc(4));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(d) % 8, 0u);
  EXPECT_TRUE(d >= big + 3 * page || d + 4 <= big);
  // c took 8 bytes, so the run from a ends at c + 8.
  EXPECT_TRUE(d >= c + 8 || d + 4 <= a);
  char copy[12];
  trace_memcpy(copy, a, sizeof copy);
  EXPECT_EQ(copy[11], 1);
  trace_clean_();
  // After trace_clean_ no memory is handed out until the next trace_init_.
  EXPECT_EQ(trace_malloc(8), nullptr);
}

}  // namespace
