/*
 * Encodes and decodes a dataset file made of three parts. The first is a 16-byte fixed part: the
 * QVDS mark, a 32-bit version and the 64-bit header length. The structure of tables, attributes
 * and inline parameter values follows it. Last comes a data section holding records × width bytes
 * for each attribute that is not a parameter set, in table and attribute order. encode writes all
 * of it and patches in the header length once that length is known. decode checks a whole image
 * held in memory, and decodeHeader checks only the header against a file size. readFile reads the
 * fixed part, then the header, then each array with pread into its own storage; writeFile writes a
 * temporary file beside the target and renames it into place.
 */
#include "qvd/QvdStoredDataset.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "qvd/QvdByteReader.h"
#include "qvd/QvdByteWriter.h"
#include "qvd/QvdCode.h"
#include "qvd/QvdFormat.h"

namespace {

char const magic[4] = {'Q', 'V', 'D', 'S'};
std::uint32_t const fileVersion = 1;
// Mark (4) + version (4) + header length (8); the announced header length counts these 16 bytes
// too.
std::size_t const fixedHeader = 16;

// Reads the header after its first 16 bytes; the arrays get no data. dataBytes
// receives the length of the data section that the header announces.
bool decodeStructure(QvdByteReader& in, QvdStoredDataset& dataset, std::uint64_t& dataBytes, std::string& why) {
  // Every failed read ends here; the reader's badText tells an overlong or zero-containing text
  // apart from running out of bytes.
  auto truncated = [&why, &in]() {
    why = in.badText() ? "the dataset header holds a text longer than 255 bytes or with a zero byte"
                       : "the dataset header ends early";
    return false;
  };
  std::size_t const maxText = QvdStoredDataset::maxTextLength;
  dataset.type = in.code();
  dataset.version = in.text(maxText);
  dataset.ident = in.text(maxText);
  std::uint32_t tables = 0;
  // The table count goes through count, which can refuse it; a refusal is reported as a truncated
  // header.
  if (!in.count(28, tables)) return truncated();
  dataBytes = 0;
  dataset.tables.clear();
  dataset.tables.reserve(tables);
  for (std::uint32_t t = 0; t < tables; ++t) {
    QvdStoredTable table;
    table.type = in.code();
    table.domain = in.code();
    table.name = in.text(maxText);
    table.ident = in.text(maxText);
    // The date is stored as an unsigned 64-bit value and taken back as signed.
    table.date = static_cast<std::int64_t>(in.u64());
    table.records = in.u32();
    std::uint32_t attributes = 0;
    if (!in.count(15, attributes)) return truncated();
    std::set<int> codes;
    for (std::uint32_t a = 0; a < attributes; ++a) {
      QvdStoredAttribute attribute;
      attribute.code = in.code();
      attribute.format = in.code();
      attribute.width = in.size();
      std::uint8_t const key = in.u8();
      attribute.name = in.text(maxText);
      // The attribute's fields are checked for a failed read at once, so the key, code and format
      // messages below never come from a partial read.
      if (in.failed()) return truncated();
      if (key > 1) {
        why = "attribute " + qvd::quotedCode(attribute.code) + " has the key flag " + std::to_string(key);
        return false;
      }
      attribute.key = key == 1;
      // A zero code, or one already seen in this table, is refused; codes are not compared across
      // tables.
      if (attribute.code == 0 || !codes.insert(attribute.code).second) {
        why = "table " + table.name + " holds attribute " + qvd::quotedCode(attribute.code) + " twice or without a code";
        return false;
      }
      if (!QvdFormat::widthFits(attribute.format, attribute.width)) {
        why = "attribute " + qvd::quotedCode(attribute.code) + " has format " + qvd::quotedCode(attribute.format) + " of width " +
              std::to_string(attribute.width);
        return false;
      }
      if (attribute.isParameterSet()) {
        std::uint32_t parameters = 0;
        if (!in.count(12, parameters)) return truncated();
        std::set<int> parameterCodes;
        for (std::uint32_t p = 0; p < parameters; ++p) {
          QvdStoredParameter parameter;
          parameter.code = in.code();
          parameter.format = in.code();
          parameter.width = in.size();
          if (in.failed()) return truncated();
          if (parameter.code == 0 || !parameterCodes.insert(parameter.code).second) {
            why = "parameter set " + qvd::quotedCode(attribute.code) + " holds parameter " + qvd::quotedCode(parameter.code) +
                  " twice or without a code";
            return false;
          }
          // A parameter cannot itself be a parameter set, and its value must fit the width of its
          // format.
          if (parameter.format == qvd::formatPAR || !QvdFormat::widthFits(parameter.format, parameter.width)) {
            why = "parameter " + qvd::quotedCode(parameter.code) + " has format " + qvd::quotedCode(parameter.format) +
                  " of width " + std::to_string(parameter.width);
            return false;
          }
          // The parameter's value lies inline in the header as exactly width bytes.
          std::uint8_t const* value = in.skip(static_cast<std::size_t>(parameter.width));
          if (value == nullptr) return truncated();
          parameter.value.assign(value, value + parameter.width);
          attribute.parameters.push_back(std::move(parameter));
        }
      } else {
        // Only attributes that are not parameter sets add to the data section; for example, 3
        // records of width 4 add 12 bytes.
        dataBytes += std::uint64_t(table.records) * std::uint64_t(attribute.width);
      }
      table.attributes.push_back(std::move(attribute));
    }
    dataset.tables.push_back(std::move(table));
  }
  // A final check for any read failure that the checks inside the loops did not already report.
  if (in.failed()) return truncated();
  return true;
}

// The first 16 bytes: the mark, the version and the header length.
bool decodeFixed(std::uint8_t const* data, std::size_t size, std::uint64_t& headerLength, std::string& why) {
  QvdByteReader in(data, size);
  char head[4];
  in.take(head, 4);
  // Fewer than 4 bytes or a different mark both mean the bytes are no dataset file.
  if (in.failed() || std::memcmp(head, magic, 4) != 0) {
    why = "not a Qvd dataset file (no QVDS mark)";
    return false;
  }
  std::uint32_t const version = in.u32();
  headerLength = in.u64();
  if (in.failed()) {
    why = "the dataset header ends early";
    return false;
  }
  if (version != fileVersion) {
    why = "unknown dataset file version " + std::to_string(version);
    return false;
  }
  // The header length includes these 16 bytes, so any smaller value cannot describe a header.
  if (headerLength < fixedHeader) {
    why = "the dataset header length " + std::to_string(headerLength) + " is too small";
    return false;
  }
  return true;
}

bool decodeAll(std::uint8_t const* data, std::size_t size, std::uint64_t fileSize, bool withData,
               QvdStoredDataset& dataset, std::string& why) {
  std::uint64_t headerLength = 0;
  if (!decodeFixed(data, size, headerLength, why)) return false;
  // The whole announced header must lie within the given bytes before its structure is read.
  if (headerLength > size) {
    why = "the dataset header ends early";
    return false;
  }
  // The reader sees only the structure part, from byte 16 up to the announced header end.
  QvdByteReader in(data + fixedHeader, static_cast<std::size_t>(headerLength) - fixedHeader);
  std::uint64_t dataBytes = 0;
  if (!decodeStructure(in, dataset, dataBytes, why)) return false;
  // The structure must end exactly at the announced header length.
  if (in.remaining() != 0) {
    why = "the dataset header has " + std::to_string(in.remaining()) + " bytes after its end";
    return false;
  }
  std::uint64_t const expected = headerLength + dataBytes;
  std::uint64_t const actual = withData ? size : fileSize;
  // With data, the image itself must be the whole file; for the header alone, fileSize is compared
  // unless it is 0. For example, a 120-byte header plus 12 data bytes require exactly 132 bytes.
  if ((withData || fileSize != 0) && actual != expected) {
    why = "the dataset file holds " + std::to_string(actual) + " bytes, its header announces " +
          std::to_string(expected);
    return false;
  }
  if (!withData) return true;
  // The arrays follow the header back to back in table and attribute order, the same order in
  // which encode writes them.
  std::uint8_t const* at = data + headerLength;
  for (QvdStoredTable& table : dataset.tables)
    for (QvdStoredAttribute& attribute : table.attributes) {
      if (attribute.isParameterSet()) continue;
      std::size_t const bytes = std::size_t(table.records) * std::size_t(attribute.width);
      attribute.data.assign(at, at + bytes);
      at += bytes;
    }
  return true;
}

// The mask of permission bits that the process takes away from new files,
// read without changing it (umask() would change it for every thread
// meanwhile); the usual 022 when it cannot be read.
mode_t creationMask() {
  // The "e" mode flag opens the file close-on-exec.
  std::FILE* status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) return 022;
  unsigned int mask = 022;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
  std::fclose(status);
  return static_cast<mode_t>(mask & 0777);
}

// The mode a file written to path takes: that of the plain file it replaces,
// else what a new file gets.
mode_t fileMode(std::string const& path) {
  struct stat status;
  // lstat keeps a symbolic link at path from lending its target's mode; only a plain file's
  // permission bits are kept, set-id and sticky bits included.
  if (lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return status.st_mode & 07777;
  // For example, with mask 022 the value 0666 gives 0644.
  return 0666 & ~creationMask();
}

}  // namespace

bool QvdStoredAttribute::isParameterSet() const { return format == qvd::formatPAR; }

std::vector<std::uint8_t> QvdStoredDataset::encode() const {
  QvdByteWriter out;
  out.bytes(magic, 4);
  out.u32(fileVersion);
  // Written as 0 here and patched at offset 8, after the mark and version, once the header's end
  // is known.
  out.u64(0);  // header length, patched below
  out.code(type);
  out.text(version);
  out.text(ident);
  out.u32(static_cast<std::uint32_t>(tables.size()));
  std::uint64_t dataBytes = 0;
  for (QvdStoredTable const& table : tables) {
    out.code(table.type);
    out.code(table.domain);
    out.text(table.name);
    out.text(table.ident);
    out.u64(static_cast<std::uint64_t>(table.date));
    out.u32(table.records);
    out.u32(static_cast<std::uint32_t>(table.attributes.size()));
    for (QvdStoredAttribute const& attribute : table.attributes) {
      out.code(attribute.code);
      out.code(attribute.format);
      out.u32(static_cast<std::uint32_t>(attribute.width));
      out.u8(attribute.key ? 1 : 0);
      out.text(attribute.name);
      if (attribute.isParameterSet()) {
        out.u32(static_cast<std::uint32_t>(attribute.parameters.size()));
        for (QvdStoredParameter const& parameter : attribute.parameters) {
          out.code(parameter.code);
          out.code(parameter.format);
          out.u32(static_cast<std::uint32_t>(parameter.width));
          // A copy resized to width: shorter values are padded with zero bytes and longer ones are
          // cut, so the header holds exactly width bytes.
          std::vector<std::uint8_t> value(parameter.value);
          value.resize(static_cast<std::size_t>(parameter.width), 0);
          out.bytes(value.data(), value.size());
        }
      } else {
        dataBytes += std::uint64_t(table.records) * std::uint64_t(attribute.width);
      }
    }
  }
  std::size_t const headerLength = out.size();
  out.patchU64(8, headerLength);
  // Reserves room for the whole file, header plus data, before the arrays are appended.
  out.bytes().reserve(headerLength + static_cast<std::size_t>(dataBytes));
  for (QvdStoredTable const& table : tables)
    for (QvdStoredAttribute const& attribute : table.attributes) {
      if (attribute.isParameterSet()) continue;
      std::size_t const bytes = std::size_t(table.records) * std::size_t(attribute.width);
      // Each array is written as exactly records × width bytes; for example, 10 bytes of data for
      // 3 records of width 4 give those 10 bytes and 2 zeros.
      std::size_t const have = attribute.data.size() < bytes ? attribute.data.size() : bytes;
      out.bytes(attribute.data.data(), have);
      out.bytes().resize(out.size() + (bytes - have), 0);
    }
  return out.take();
}

bool QvdStoredDataset::decode(std::uint8_t const* data, std::size_t size, QvdStoredDataset& dataset,
                              std::string& why) {
  // Whole image in memory: the size check uses size itself, so the file size argument is 0.
  return decodeAll(data, size, 0, true, dataset, why);
}

bool QvdStoredDataset::decodeHeader(std::uint8_t const* data, std::size_t size, std::uint64_t fileSize,
                                    QvdStoredDataset& dataset, std::string& why) {
  // Header only: no arrays are filled, and a fileSize of 0 skips the length check.
  return decodeAll(data, size, fileSize, false, dataset, why);
}

namespace {

// Reads n bytes at offset; false when the read fails (errno says why) or the
// file ends first (errno 0).
bool readAt(int fd, std::uint8_t* target, std::size_t n, off_t offset) {
  // pread may return fewer bytes than asked, so the loop goes on from where it stopped; an
  // interrupted call is retried.
  while (n > 0) {
    ssize_t const got = pread(fd, target, n, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    // Zero bytes means end of file; errno is cleared so the caller can tell this apart from a read
    // error.
    if (got == 0) {
      errno = 0;
      return false;
    }
    target += got;
    n -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

}  // namespace

bool QvdStoredDataset::readFile(std::string const& path, QvdStoredDataset& dataset, std::string& why, bool withData) {
  int const fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  // Closes the descriptor on every return below.
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } const closer{fd};
  // The size was taken before the reads: a file that ends earlier was cut
  // meanwhile.
  auto cannotRead = [&why, &path]() {
    why = "cannot read " + path + ": " + (errno != 0 ? std::strerror(errno) : "the file became shorter while read");
    return false;
  };
  // Puts the path in front of the reason the decoder gave.
  auto refused = [&why, &path]() {
    why = path + ": " + why;
    return false;
  };
  struct stat status;
  if (fstat(fd, &status) != 0) return cannotRead();
  std::uint64_t const fileSize = static_cast<std::uint64_t>(status.st_size);
  // The header first: it announces every length, checked against the file's.
  std::uint8_t fixed[fixedHeader];
  std::uint64_t headerLength = 0;
  // This also keeps fileSize above 0, so decodeHeader below always compares the file size.
  if (fileSize < fixedHeader) {
    why = "the dataset header ends early";
    return refused();
  }
  if (!readAt(fd, fixed, fixedHeader, 0)) return cannotRead();
  if (!decodeFixed(fixed, fixedHeader, headerLength, why)) return refused();
  if (headerLength > fileSize) {
    why = "the dataset header ends early";
    return refused();
  }
  std::vector<std::uint8_t> header(static_cast<std::size_t>(headerLength));
  // The whole header is read from offset 0, fixed part included, because decodeHeader decodes the
  // fixed part again.
  if (!readAt(fd, header.data(), header.size(), 0)) return cannotRead();
  if (!decodeHeader(header.data(), header.size(), fileSize, dataset, why)) return refused();
  if (!withData) return true;
  // Then each array's values straight into its own storage, which the read
  // fills (not zeroed first; emptied again when the read fails).
  off_t offset = static_cast<off_t>(headerLength);
  for (QvdStoredTable& table : dataset.tables)
    for (QvdStoredAttribute& attribute : table.attributes) {
      if (attribute.isParameterSet()) continue;
      std::size_t const bytes = std::size_t(table.records) * std::size_t(attribute.width);
      attribute.data.resize(bytes);
      if (!readAt(fd, attribute.data.data(), bytes, offset)) {
        // errno is saved around clear so that cannotRead still reports the read's own error, or 0
        // for a file that ended early.
        int const error = errno;
        attribute.data.clear();
        errno = error;
        return cannotRead();
      }
      offset += static_cast<off_t>(bytes);
    }
  return true;
}

bool QvdStoredDataset::writeFile(std::string const& path, std::string& why) const {
  std::vector<std::uint8_t> const bytes = encode();
  // Made exclusively, beside the file and readable by its owner only until
  // it takes the file's mode and its place: nothing planted under a
  // predictable name is followed, and no reader sees a half-written file.
  std::size_t const slash = path.rfind('/');
  std::string temporary = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".qdsnew.XXXXXX";
  // mkostemp replaces XXXXXX with a unique suffix and creates the file exclusively with mode 0600.
  int const fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    why = "cannot create a temporary file beside " + path + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t const n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns zero bytes is treated as a failure too, so the loop cannot repeat
    // without progress.
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // errno is captured now, before fchmod and close can change it.
  int error = errno;
  // The temporary takes its final mode before the rename, so the file never appears at path with
  // mode 0600.
  if (ok && fchmod(fd, fileMode(path)) != 0) {
    ok = false;
    error = errno;
  }
  // A close failure is reported only when everything before it succeeded, so the first error is
  // the one kept.
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    why = "cannot write " + temporary + ": " + std::strerror(error);
    // On failure the temporary is removed and the file at path stays as it was.
    unlink(temporary.c_str());
    return false;
  }
  // rename puts the temporary in place of path in one step; both lie in the same folder.
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    why = "cannot rename " + temporary + " to " + path + ": " + std::strerror(errno);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}
