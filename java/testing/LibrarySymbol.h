#ifndef JAVA_TESTING_LIBRARYSYMBOL_H
#define JAVA_TESTING_LIBRARYSYMBOL_H

// Test support (included by the JNI tests only): the address of a function
// or variable of a shared library that this process has loaded (the JVM's
// copy of a library under test, apart from the test program's own static
// copy), found by its symbol in the library file's symbol table, which keeps
// the symbols the library does not export. With it a test sets what the
// library keeps process-wide (a time-out) in the copy the JVM runs. The
// libraries of the plain test build are not stripped.
//
//   auto set = reinterpret_cast<void (*)(float)>(jnitest::librarySymbol("libkelvoaccess.so", "_ZN...Ef"));

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace jnitest {

// The address of the symbol (its mangled name) in the loaded library whose
// file name is library; null when no such library is loaded or its file has
// no such symbol.
inline void* librarySymbol(char const* library, char const* symbol) {
  struct Loaded {
    std::string suffix;
    std::string path;
    ElfW(Addr) bias = 0;
    bool found = false;
  } loaded{std::string("/") + library, std::string(), 0, false};
  ::dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* data) {
        Loaded& l = *static_cast<Loaded*>(data);
        std::string const name = info->dlpi_name != nullptr ? info->dlpi_name : "";
        if (name.size() < l.suffix.size() || name.compare(name.size() - l.suffix.size(), l.suffix.size(), l.suffix) != 0)
          return 0;
        l.path = name;
        l.bias = info->dlpi_addr;
        l.found = true;
        return 1;
      },
      &loaded);
  if (!loaded.found) return nullptr;
  int const fd = ::open(loaded.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status;
  void* file = MAP_FAILED;
  if (::fstat(fd, &status) == 0 && status.st_size > 0)
    file = ::mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (file == MAP_FAILED) return nullptr;
  char const* const bytes = static_cast<char const*>(file);
  size_t const size = size_t(status.st_size);
  ElfW(Addr) value = 0;
  ElfW(Ehdr) header;
  std::memcpy(&header, bytes, sizeof header);
  bool const elf = size >= sizeof header && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
                   header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_shoff + header.e_shnum * sizeof(ElfW(Shdr)) <= size;
  for (int i = 0; elf && value == 0 && i < header.e_shnum; ++i) {
    ElfW(Shdr) table;
    std::memcpy(&table, bytes + header.e_shoff + i * sizeof table, sizeof table);
    if (table.sh_type != SHT_SYMTAB || table.sh_entsize == 0 || table.sh_link >= header.e_shnum) continue;
    ElfW(Shdr) names;
    std::memcpy(&names, bytes + header.e_shoff + table.sh_link * sizeof names, sizeof names);
    for (size_t k = 0; k * table.sh_entsize + sizeof(ElfW(Sym)) <= table.sh_size; ++k) {
      ElfW(Sym) entry;
      size_t const at = table.sh_offset + k * table.sh_entsize;
      if (at + sizeof entry > size) break;
      std::memcpy(&entry, bytes + at, sizeof entry);
      if (entry.st_name == 0 || entry.st_value == 0 || names.sh_offset + entry.st_name >= size) continue;
      char const* const name = bytes + names.sh_offset + entry.st_name;
      if (std::strncmp(name, symbol, size - (names.sh_offset + entry.st_name)) == 0) {
        value = entry.st_value;
        break;
      }
    }
  }
  ::munmap(file, size);
  return value == 0 ? nullptr : reinterpret_cast<void*>(loaded.bias + value);
}

}  // namespace jnitest

#endif
