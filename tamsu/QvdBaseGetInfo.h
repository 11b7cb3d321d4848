#ifndef TAMSU_QVDBASEGETINFO_H
#define TAMSU_QVDBASEGETINFO_H

// The base information of the current Qvd project as a three-level list of
// C records: one _S_vr per dataset, its tables (_S_tab) and each table's
// attributes (_S_att). The records are allocated with malloc, linked in the
// order of the buffer and freed with QvdHelper::free(_S_geninfo*). Every
// text field is NUL-ended within its width; walks over the list go by the
// counts, never by the next pointer of the last record of a chain.
//
//   _S_geninfo info{};
//   if (QvdBaseGetInfo("*", "*", "*", &info) == 0) { ... }
//   QvdHelper::free(&info);

extern "C" {

struct _S_att {
  char code[8];
  char name[32];
  char format[16];
  char key[16];
  struct _S_att* next;
};

struct _S_tab {
  char domain[8];
  char type[8];
  char name[32];
  char nInstances[16];  // decimal text
  char text[16];        // the table's ident
  char key[8];
  char date[16];        // seconds since 1970, decimal text
  int nAttributes;
  struct _S_tab* next;
  struct _S_att* first;
};

struct _S_vr {
  char type[8];
  char version[32];
  char ident[16];
  int nTables;
  struct _S_vr* next;
  struct _S_tab* first;
};

struct _S_geninfo {
  int count;  // number of _S_vr records
  struct _S_vr* first;
};

// Asks the server for the base information of the datasets that type,
// version and ident select ("*" each: all) and builds the list below info.
// The status of QvdBaseGetInfoBuf, or 8 (after a Qvd log line) when the
// buffer does not fit its records; on failure info counts 0 and holds nothing.
int QvdBaseGetInfo(char const* type, char const* version, char const* ident, struct _S_geninfo* info);

// Builds the list below info from the length bytes of buffer: 0, or 1 with
// nothing kept (why, when not null, then names the fault) when a record runs
// past the end, a count is negative or announces more records than the bytes
// left hold, or memory runs out. A field without a NUL byte is cut to its
// width less one.
int QvdBaseGetInfoRead(char const* buffer, int length, struct _S_geninfo* info, char const** why);

}  // extern "C"

#endif
