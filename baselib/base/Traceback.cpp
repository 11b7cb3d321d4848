/*
 * Prints a stack traceback to standard error. traceback_ collects return addresses with the
 * unwinder, finds the loaded object of each one through dl_iterate_phdr, reads that object's ELF
 * function symbols from its file, and prints each frame as symbol plus offset. All memory comes
 * from trace_malloc, which carves pages mapped from /dev/zero rather than the heap, and all output
 * goes through write, so neither depends on the heap or on stdio. trace_init_ must run before
 * trace_malloc gives any memory, and trace_clean_ unmaps every chunk at once; traceback_ calls
 * both around each traceback.
 */
#include "baselib/base/Traceback.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unwind.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// --- output: formatted into a stack buffer and written straight to the
// descriptor, so that a damaged heap or a held stdio lock does not matter.

void say(char const* format, ...) __attribute__((format(printf, 1, 2)));
// A line longer than 1023 characters is cut. A partial or interrupted write is continued; any
// other failure, or a write of zero bytes, drops the rest silently.
void say(char const* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the length it wanted, not what fitted: for 1500 characters only the 1023 in
  // the buffer are written.
  size_t length = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
  size_t done = 0;
  while (done < length) {
    ssize_t written = ::write(STDERR_FILENO, line + done, length - done);
    if (written <= 0) {
      if (written < 0 && errno == EINTR) continue;
      return;
    }
    done += static_cast<size_t>(written);
  }
}

// The system's text for the failing call, as perror would print it.
void sayError(char const* call) {
  char text[256];
  // This is the GNU strerror_r, which returns the text it chose; that may be a static string
  // rather than the buffer.
  char const* reason = strerror_r(errno, text, sizeof text);
  say("%s: %s\n", call, reason);
}

// --- the tracer's memory ------------------------------------------------------

struct ChunkHeader {
  // Each chunk begins with this header. used counts the bytes handed out, header included, and
  // link points to the chunk made before it, so the chunks form a list from theCurrentChunk back
  // to the oldest.
  uint64_t pages;
  uint64_t used;  // bytes, the header included
  ChunkHeader* link;
};

constexpr uint64_t headerBytes = sizeof(ChunkHeader);
constexpr uint64_t smallChunkPages = 8;

// Stays -1 until trace_init_ opens the device; newChunk gives nothing before then.
int theZero = -1;  // "/dev/zero"
uint64_t thePageSize = 0;
ChunkHeader* theFirstChunk = nullptr;
ChunkHeader* theCurrentChunk = nullptr;

// The private mapping of /dev/zero gives zeroed pages. The new chunk becomes current, so it is
// searched first; on failure the list is left unchanged.
ChunkHeader* newChunk(uint64_t pages) {
  if (theZero < 0) return nullptr;
  void* memory = mmap(nullptr, pages * thePageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE, theZero, 0);
  if (memory == MAP_FAILED) return nullptr;
  auto* chunk = static_cast<ChunkHeader*>(memory);
  chunk->pages = pages;
  chunk->used = headerBytes;
  chunk->link = theCurrentChunk;
  if (theFirstChunk == nullptr) theFirstChunk = chunk;
  theCurrentChunk = chunk;
  return chunk;
}

// --- the traceback level --------------------------------------------------------

constexpr int32_t defaultLevel = 40;
// Upper bound for the level from both the environment and linux_btrace_set_level.
constexpr int32_t largestLevel = 10000;
int32_t theSetLevel = -1;  // not set

// --- symbols of one ELF file -------------------------------------------------------

struct MappedFile {
  // The destructor releases the mapping and the descriptor on every return path of readSymbols.
  int fd = -1;
  void* data = nullptr;
  size_t size = 0;

  ~MappedFile() {
    if (data != nullptr && munmap(data, size) != 0) sayError("munmap");
    if (fd >= 0) close(fd);
  }
};

// Written as a subtraction so that no sum can overflow: with fileSize 100, offset 90 and bytes 20,
// 20 <= 10 fails.
bool inside(size_t fileSize, uint64_t offset, uint64_t bytes) {
  return offset <= fileSize && bytes <= fileSize - offset;
}

// Returns false so that a caller can print both lines and give up in one statement.
bool refuse(char const* line) {
  say("%s", line);
  say("btrace: Can't create executable symbol table\n");
  return false;
}

// The section header of index i, read within the file.
bool sectionAt(MappedFile const& file, Elf64_Ehdr const& header, unsigned i, Elf64_Shdr& section) {
  // The index and the whole header must lie within the file; the copy avoids an unaligned read.
  if (i >= header.e_shnum) return false;
  uint64_t offset = header.e_shoff + uint64_t(i) * header.e_shentsize;
  if (!inside(file.size, offset, sizeof section)) return false;
  std::memcpy(&section, static_cast<char const*>(file.data) + offset, sizeof section);
  return true;
}

// The first section of the type; false when there is none.
bool findSection(MappedFile const& file, Elf64_Ehdr const& header, uint32_t type, Elf64_Shdr& found) {
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section;
    if (sectionAt(file, header, i, section) && section.sh_type == type) {
      found = section;
      return true;
    }
  }
  return false;
}

// Null when trace_malloc has no memory, including before trace_init_.
char* copyName(char const* name, size_t length) {
  auto* copy = static_cast<char*>(trace_malloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, name, length);
  copy[length] = '\0';
  return copy;
}

// --- the frames and the objects they lie in ------------------------------------------

struct Frames {
  // addresses has room for wanted entries.
  uint64_t* addresses;
  int32_t wanted;  // frames to keep
  int32_t skip;    // frames of the traceback itself
  int32_t count;
};

// Called once per frame, innermost first: the first skip frames are dropped, and the walk stops
// after wanted addresses or at a zero address.
_Unwind_Reason_Code collectFrame(struct _Unwind_Context* context, void* argument) {
  auto* frames = static_cast<Frames*>(argument);
  if (frames->skip > 0) {
    --frames->skip;
    return _URC_NO_REASON;
  }
  if (frames->count >= frames->wanted) return _URC_END_OF_STACK;
  uint64_t ip = _Unwind_GetIP(context);
  if (ip == 0) return _URC_END_OF_STACK;
  frames->addresses[frames->count++] = ip;
  return _URC_NO_REASON;
}

// One entry per object that some frame lies in, kept so that each file is read at most once per
// traceback.
struct LoadedObject {
  char const* path;  // in the tracer's memory
  uint64_t bias;
  uint64_t low;  // lowest and highest address of its loaded segments
  uint64_t high;
  bool read;
  bool usable;
  Traceback::Table table;
};

// A frame whose object would be entry 257 or later, or that lies in no object, is printed with "?"
// for its object.
constexpr int largestObjectCount = 256;

struct ObjectSearch {
  uint64_t address;
  bool found;
  char const* name;
  uint64_t bias;
  uint64_t low;
  uint64_t high;
};

// Covers all PT_LOAD segments, so the low..high span may include gaps between them; returning 1
// stops the iteration at the first object holding the address.
int findObject(struct dl_phdr_info* info, size_t, void* argument) {
  auto* search = static_cast<ObjectSearch*>(argument);
  bool holds = false;
  uint64_t low = UINT64_MAX, high = 0;
  for (unsigned i = 0; i < info->dlpi_phnum; ++i) {
    ElfW(Phdr) const& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    uint64_t start = info->dlpi_addr + segment.p_vaddr;
    uint64_t end = start + segment.p_memsz;
    if (start < low) low = start;
    if (end > high) high = end;
    if (search->address >= start && search->address < end) holds = true;
  }
  if (!holds) return 0;
  search->found = true;
  search->name = info->dlpi_name;
  search->bias = info->dlpi_addr;
  search->low = low;
  search->high = high;
  return 1;
}

// The path of the running executable, in the tracer's memory; null after a
// line saying why.
char const* executablePath() {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/%u/exe", static_cast<unsigned>(getpid()));
  char path[4096];
  // readlink writes no terminator; n is passed as the length, and a path longer than 4095 bytes is
  // cut.
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < 0) {
    sayError("readlink");
    say("btrace: Can't get executable name\n");
    return nullptr;
  }
  char* copy = copyName(path, static_cast<size_t>(n));
  if (copy == nullptr) {
    say("trace_malloc: no memory for the executable's name\n");
    say("btrace: Can't get executable name\n");
  }
  return copy;
}

// Only tried, never waited on, in traceback_.
std::mutex theTracebackLock;

void printFrames(Frames const& frames) {
  // When this allocation fails, no object is looked up and every frame prints with "?".
  LoadedObject* objects = static_cast<LoadedObject*>(trace_malloc(sizeof(LoadedObject) * largestObjectCount));
  int objectCount = 0;
  say(" Traceback:\n");
  for (int32_t i = 0; i < frames.count; ++i) {
    uint64_t address = frames.addresses[i];
    // A return address names the instruction after the call.
    uint64_t lookup = i == 0 ? address : address - 1;
    LoadedObject* object = nullptr;
    // Ranges are half-open [low, high); a later entry that matches replaces an earlier one.
    for (int j = 0; j < objectCount; ++j)
      if (lookup >= objects[j].low && lookup < objects[j].high) object = &objects[j];
    if (object == nullptr && objects != nullptr && objectCount < largestObjectCount) {
      ObjectSearch search{lookup, false, nullptr, 0, 0, 0};
      dl_iterate_phdr(findObject, &search);
      if (search.found) {
        object = &objects[objectCount++];
        *object = LoadedObject{nullptr, search.bias, search.low, search.high, false, false, {}};
        // An empty object name denotes the main executable, whose path is read from /proc.
        object->path = (search.name == nullptr || search.name[0] == '\0')
                           ? executablePath()
                           : copyName(search.name, std::strlen(search.name));
      }
    }
    if (object != nullptr && !object->read) {
      // Marked before reading, so a file that failed is not read again for later frames.
      object->read = true;
      object->usable = object->path != nullptr && Traceback::readSymbols(object->path, object->bias, object->table);
    }
    Traceback::Symbol const* symbol = nullptr;
    if (object != nullptr && object->usable) {
      // A linear scan taking the first symbol whose [start, end) holds the address; symbols of
      // size zero never match.
      for (size_t s = 0; s < object->table.count; ++s) {
        Traceback::Symbol const& candidate = object->table.symbols[s];
        if (lookup >= candidate.start && lookup < candidate.end) {
          symbol = &candidate;
          break;
        }
      }
    }
    char const* where = object != nullptr && object->path != nullptr ? object->path : "?";
    // The offset is taken from the printed address: for a symbol at 0x401000 and address 0x401234
    // it prints +0x234.
    if (symbol != nullptr)
      say("  #%d  0x%016lx  %s+0x%lx  (%s)\n", i, static_cast<unsigned long>(address), symbol->name,
          static_cast<unsigned long>(address - symbol->start), where);
    else
      say("  #%d  0x%016lx  ??  (%s)\n", i, static_cast<unsigned long>(address), where);
  }
}

}  // namespace

namespace Traceback {

// BTRACE_LEVEL overrides the set level when it begins with a number: "-5" gives 0, "20000" gives
// 10000, "12x" gives 12, and "abc" falls back to the set level or 40.
int32_t level() {
  char const* text = std::getenv("BTRACE_LEVEL");
  if (text != nullptr && *text != '\0') {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end != text) return value < 0 ? 0 : (value > largestLevel ? largestLevel : static_cast<int32_t>(value));
  }
  return theSetLevel >= 0 ? theSetLevel : defaultLevel;
}

// The table is reset first. Every false return follows printed lines saying why; true can still
// leave a partial table when a name copy fails.
bool readSymbols(char const* path, uint64_t bias, Table& table) {
  table = Table();
  MappedFile file;
  file.fd = open(path, O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) {
    say(" couldn't open %s\n", path);
    say("btrace: Can't open executable\n");
    return false;
  }
  struct stat status;
  if (fstat(file.fd, &status) != 0) {
    sayError("fstat");
    say("btrace: Can't open executable\n");
    return false;
  }
  // A file smaller than the ELF header cannot be read further.
  if (!S_ISREG(status.st_mode) || status.st_size < static_cast<off_t>(sizeof(Elf64_Ehdr)))
    return refuse("not a valid ELF file\n");
  file.size = static_cast<size_t>(status.st_size);
  file.data = mmap(nullptr, file.size, PROT_READ, MAP_PRIVATE, file.fd, 0);
  if (file.data == MAP_FAILED) {
    file.data = nullptr;
    sayError("mmap");
    say("btrace: Can't open executable\n");
    return false;
  }
  char const* bytes = static_cast<char const*>(file.data);

  Elf64_Ehdr header;
  // Copied so that the header is read without assuming alignment of the mapping.
  std::memcpy(&header, bytes, sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return refuse("not a valid ELF file\n");
  if (header.e_ident[EI_CLASS] != ELFCLASS64) return refuse("file class not supported\n");
  if (header.e_ident[EI_DATA] != ELFDATA2LSB) return refuse("invalid data encoding\n");
  if (header.e_ident[EI_VERSION] != EV_CURRENT) return refuse("invalid ELF file version\n");
  // Position-independent executables and libraries are ET_DYN.
  if (header.e_type != ET_EXEC && header.e_type != ET_DYN) return refuse("not an executable ELF file\n");
  if (header.e_version != EV_CURRENT) return refuse("wrong version number in ELF file\n");
  if (header.e_phoff == 0) return refuse("program header not found\n");
  if (header.e_shoff == 0 || header.e_shentsize != sizeof(Elf64_Shdr) ||
      !inside(file.size, header.e_shoff, uint64_t(header.e_shnum) * sizeof(Elf64_Shdr)))
    return refuse("section header not found\n");

  // The full symbol table; a stripped file still names its exported functions.
  Elf64_Shdr symbols;
  if (!findSection(file, header, SHT_SYMTAB, symbols) && !findSection(file, header, SHT_DYNSYM, symbols))
    return refuse("no symbols were associated to this file\n");
  if (symbols.sh_link == 0) return refuse("the symbol table didn't have an associated string table, wtf??\n");
  Elf64_Shdr strings;
  // The string table must be a string section lying within the file, since names are read from it
  // directly.
  if (!sectionAt(file, header, symbols.sh_link, strings) || strings.sh_type != SHT_STRTAB ||
      !inside(file.size, strings.sh_offset, strings.sh_size))
    return refuse("the associated string table for the symbol table is not valid!\n");
  if (symbols.sh_entsize != sizeof(Elf64_Sym) || !inside(file.size, symbols.sh_offset, symbols.sh_size))
    return refuse("section header not found\n");
  // A nonzero count is needed, yet index 0 is the reserved null symbol, so both loops start at 1.
  uint64_t symbolCount = symbols.sh_size / sizeof(Elf64_Sym);
  if (symbolCount == 0) return refuse("there were no symbols in the symbol table!\n");

  auto symbolAt = [&](uint64_t i) {
    Elf64_Sym symbol;
    std::memcpy(&symbol, bytes + symbols.sh_offset + i * sizeof(Elf64_Sym), sizeof symbol);
    return symbol;
  };
  char const* names = bytes + strings.sh_offset;
  auto wanted = [&](Elf64_Sym const& symbol) {
    return ELF64_ST_TYPE(symbol.st_info) == STT_FUNC && symbol.st_shndx != SHN_UNDEF &&
           symbol.st_name < strings.sh_size;
  };
  uint64_t functions = 0;
  // The first pass only counts, so the array is allocated at its exact size before any name is
  // copied.
  for (uint64_t i = 1; i < symbolCount; ++i)
    if (wanted(symbolAt(i))) ++functions;
  // At least one slot is asked for, so that a file with no functions still gets a pointer.
  table.symbols = static_cast<Symbol*>(trace_malloc(sizeof(Symbol) * (functions == 0 ? 1 : functions)));
  if (table.symbols == nullptr) {
    say("trace_malloc: no memory for %lu symbols\n", static_cast<unsigned long>(functions));
    say("btrace: Can't create executable symbol table\n");
    return false;
  }
  for (uint64_t i = 1; i < symbolCount; ++i) {
    Elf64_Sym symbol = symbolAt(i);
    if (!wanted(symbol)) continue;
    char const* name = names + symbol.st_name;
    // Bounded by the rest of the string table, so a name with no terminator stops at the table's
    // end.
    size_t length = strnlen(name, strings.sh_size - symbol.st_name);
    char const* copy = copyName(name, length);
    if (copy == nullptr) break;
    // The bias moves file addresses to where the object is loaded.
    table.symbols[table.count++] = Symbol{copy, bias + symbol.st_value, bias + symbol.st_value + symbol.st_size};
  }
  return true;
}

}  // namespace Traceback

extern "C" {

// Must run before trace_malloc can give memory, since it sets the page size and opens the device
// that chunks are mapped from.
int32_t trace_init_() {
  thePageSize = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  theZero = open("/dev/zero", O_RDWR | O_CLOEXEC);
  if (theZero < 0) {
    sayError("Cannot open /dev/zero.");
    return -1;
  }
  return 0;
}

void trace_clean_() {
  // The link is read before its chunk is unmapped; every allocation of the traceback, symbol
  // tables and paths included, goes at once.
  for (ChunkHeader* chunk = theCurrentChunk; chunk != nullptr;) {
    ChunkHeader* older = chunk->link;
    munmap(chunk, chunk->pages * thePageSize);
    chunk = older;
  }
  theFirstChunk = theCurrentChunk = nullptr;
  if (theZero >= 0) close(theZero);
  theZero = -1;
}

void* trace_malloc(size_t size) {
  if (thePageSize == 0) return nullptr;
  uint64_t bytes = size;
  // A request of two pages or more gets a chunk of its own: with 4096-byte pages, a 24-byte header
  // and 10000 bytes, 10024 / 4096 + 1 gives 3 pages.
  if (bytes >= 2 * thePageSize) {
    ChunkHeader* chunk = newChunk((bytes + headerBytes) / thePageSize + 1);
    if (chunk == nullptr) return nullptr;
    chunk->used = (bytes & ~uint64_t(7)) + headerBytes + 8;
    return reinterpret_cast<char*>(chunk) + headerBytes;
  }
  ChunkHeader* chunk = theCurrentChunk;
  while (chunk != nullptr && chunk->pages * thePageSize - chunk->used <= bytes) chunk = chunk->link;
  if (chunk == nullptr) chunk = newChunk(smallChunkPages);
  if (chunk == nullptr) return nullptr;
  char* answer = reinterpret_cast<char*>(chunk) + chunk->used;
  // The size is rounded down to a multiple of 8 and 8 is added (13 takes 16, 16 takes 24), which
  // keeps each answer on an 8-byte boundary.
  chunk->used += (bytes & ~uint64_t(7)) + 8;
  return answer;
}

void trace_memcpy(void* destination, void const* source, size_t count) {
  auto* to = static_cast<unsigned char*>(destination);
  auto const* from = static_cast<unsigned char const*>(source);
  // Copies byte by byte without calling the C library.
  for (size_t i = 0; i < count; ++i) to[i] = from[i];
}

void linux_btrace_set_level(int32_t level) {
  // A negative level is stored as 0, which makes traceback_ print nothing.
  theSetLevel = level < 0 ? 0 : (level > largestLevel ? largestLevel : level);
}

// Does nothing; traceback_ calls it between collecting and printing frames.
void linux_btrace_print() {}

// Kept out of line so that its own frame exists for the unwinder to skip.
__attribute__((noinline)) void traceback_() {
  // One traceback at a time; a second one (another thread, or a failure
  // inside the first) is skipped rather than waited for.
  std::unique_lock<std::mutex> lock(theTracebackLock, std::try_to_lock);
  if (!lock.owns_lock()) return;
  // A failed initialisation returns before trace_clean_; the lock is still released when it goes
  // out of scope.
  if (trace_init_() != 0) return;
  Frames frames{nullptr, Traceback::level(), 1, 0};
  // A level of 0 leaves addresses null, so not even the heading is printed.
  if (frames.wanted > 0) frames.addresses = static_cast<uint64_t*>(trace_malloc(sizeof(uint64_t) * frames.wanted));
  if (frames.addresses != nullptr) {
    // The frame of this routine is skipped.
    _Unwind_Backtrace(collectFrame, &frames);
    linux_btrace_print();
    printFrames(frames);
  }
  trace_clean_();
}
}
