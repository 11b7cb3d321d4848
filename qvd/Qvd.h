#ifndef QVD_QVD_H
#define QVD_QVD_H

#include "qvd/QvdObjectRec.h"

// The calls of the Qvd parameter-database client. The client keeps one root
// object per process (qvdRoot), made by QvdInit from the environment, with
// one session per Qvd project (the current one in qvdSession), datasets
// under sessions, tables under datasets, and attribute arrays and parameter
// sets under tables. It reads the server folders on this host
// (QvdFolderBackEnd) and speaks no network protocol.
//
// Environment read by QvdInit:
//   QVDROOT        the server folder (required, an existing folder)
//   QVDPROJ        the project of the main session (required)
//   QVDDICT        the data dictionary (default: QvdDict.bin beside the server folder)
//   QVDDBG         debug level; above 0 every request is also logged as an information line
//   QVDREQUESTLOG  the server folders' request log (QvdFolderBackEnd)
//   JOBN, STEP     job mode: QvdClose writes "Closing %s"; in step AX2 QvdInit prints a banner
//
// Resource lists: the variable arguments of QvdCreate, QvdOpen, QvdFind,
// QvdGet and QvdSet are (identifier, value) pairs ended by 0, at most 30
// pairs. An identifier with bit 24 set takes a pointer (a text for bit 25),
// any other an int; QvdGet always takes addresses (int* for numbers,
// char const** for texts, void** for QvdNvalues).
//
// Log lines: every failure, and some information, is written as one line
// into qvdErrorString (its code into qvdErrorNo) and handed to the print
// hook QvdPrintf as ("QVD %s\n", line). Lines begin with "%I " (code 0),
// "%W " (code 1) or "%E " (code 8, or 9, 5, 4 for a failed connect, send or
// receive); a few carry no marker (code 1, or 0 for "Deleting version : "
// and "Closing %s"). Every call checks its object against the registry of
// live objects: a stale or foreign pointer gives "%E <call> : not a Qvd
// object" and status 8 (null for calls that return objects, -1 for QvdRead
// and QvdWrite, whose results count records).
//
// Threads: none; the globals are unguarded.
//
//   setenv("QVDROOT", "/rel/SupportFiles/CapiTam/main", 1);
//   setenv("QVDPROJ", "line12", 1);
//   QvdInit();
//   QvdObject d = QvdOpen(qvdSession, QvdNident, "alice", QvdNtype, QvdDtTyp("VI"), QvdNversion, "rev2", QvdNmode, 1, 0);
//   QvdObject t = QvdFind(d, QvdNtype, QvdDtTyp("TV"), QvdNdomain, QvdDtDom("3D"), 0);

// Resource identifiers (bit 24: pointer; bit 25: text; low nine bits: index).
constexpr int QvdNmode = 0x0026B603;     // int: open mode of QvdOpen (1 open, 2 create, 3 open or create)
constexpr int QvdNproject = 0x03349004;  // text: project of a session
constexpr int QvdNname = 0x03FFFE05;     // text: name of an object
constexpr int QvdNident = 0x033FF006;    // text (15 chars at most): ident of a dataset; default ident of a session
constexpr int QvdNtype = 0x0003FE29;     // int code: type of a dataset or table, attribute of an array or parameter set
constexpr int QvdNversion = 0x0303F02A;  // text (15 chars at most): version of a dataset
constexpr int QvdNdomain = 0x0003F02B;   // int code: domain of a dataset or table
constexpr int QvdNlength = 0x00007033;   // int: records of a table
constexpr int QvdNfmt = 0x00000E3F;      // int code: format of the caller's buffer of an array
constexpr int QvdNvalues = 0x01000E48;   // pointer: the caller's buffer of an array

// The size of the text buffers of GetParamSEIS, the terminating zero included.
constexpr int QvdParamTextMax = 80;

class QvdDictionary;

extern "C" {

extern QvdObject qvdRoot;     // the root object; null before QvdInit and after QvdExit
extern QvdObject qvdSession;  // the current session
extern char qvdErrorString[512];
extern int qvdErrorNo;
// The print hook; QvdInit installs the client's printer (standard output) only when it is null.
extern int (*QvdPrintf)(char const* format, ...);

// Builds the root from the environment (dictionary loaded, main session of
// QVDPROJ made current) unless it exists; 0, or 1 when it cannot be built.
int QvdInit(void);
// Runs the save pass (which commits nothing), then discards the root and
// every object; its status, 0 without a root.
int QvdExit(void);
// The projects of the server whose names match pattern (a glob; null for
// "*"), in the server's order: count receives their number and, when it is
// positive, names a new array of new strings (calloc; the caller frees each
// and the array with free). Mode 0 cuts each "project@site" entry to its
// project unless the entry before or after it names the same project.
// 0; -1 without a root; 9, 5, 4 when connecting, sending, receiving fails.
int QvdListProjectSite(int mode, char const* pattern, int* count, char*** names);

// A new child of parent (root: session; session: dataset; dataset: table;
// table: array, or parameter set for an attribute of format PAR) with the
// resources given; null after a log line when refused.
QvdObject QvdCreate(QvdObject parent, ...);
// The dataset of the session with the type, version and ident given, in
// QvdNmode 1 (read from the server unless the session holds it), 2 (a new
// one to be written, laid out by the dictionary, kept to the QvdNdomain
// tables when that is given) or 3 (1, else 2); null after a log line.
QvdObject QvdOpen(QvdObject session, ...);
// The first child of parent (root, session, dataset or table) whose
// resources equal all those given; null when none.
QvdObject QvdFind(QvdObject parent, ...);
// Stores the object's resources at the addresses given; 0, else the log line's code.
int QvdGet(QvdObject object, ...);
// Sets the object's resources; 0, else the log line's code.
int QvdSet(QvdObject object, ...);
// Reads n records of a table into its arrays' buffers (or n values of one
// array): the number read, fewer at the end; 1 for n <= 0; -1 on failure.
int QvdRead(QvdObject object, int n);
// Writes n records of a table from its arrays' buffers (or n values of one
// array within its table's records): n, or -1 (or the refusal's code).
int QvdWrite(QvdObject object, int n);
// Replaces the stored dataset by this one (pairs not changed here are kept); 0 on success.
int QvdReplace(QvdObject dataset);
// Deletes the dataset's tables of its domain (0 or "*": all) on the server; 0 on success.
int QvdDelete(QvdObject dataset);
// Closes a dataset or table (rewinds its positions); 0.
int QvdClose(QvdObject object);
// Removes the object and its children from the client; 0.
int QvdRemove(QvdObject object);
// A new table of the same dataset, type and domain with the source's arrays
// (same attribute, format, name and buffer, no values), the ident and name
// given (the source's when null); null when neither differs from the source's.
QvdObject QvdDup(QvdObject table, char const* ident, char const* name);
QvdObject QvdFirst(QvdObject object);  // the first child; null for arrays and parameter sets
QvdObject QvdNext(QvdObject object);   // the next sibling
char* QvdName(QvdObject object);       // the object's own name text
int QvdType(QvdObject object);         // type code (dataset, table), attribute code (array)
int QvdIsKey(QvdObject array);         // non-zero when the array's attribute is a key of its table
int _QvdSetSession(QvdObject session);  // makes session current; 0, else 8

// The SGD parameters XOR, YOR, AZX, AZY, DX, DY, FINL, LINL, FCRL, LCRL of the
// dataset's first table; an output whose parameter is missing is left alone. 0;
// 1 for an object that is no dataset; 8 without an SGD parameter set.
int GetParamSGD(QvdObject dataset, double* xor_, double* yor, double* azx, double* azy, float* dx, float* dy,
                int* finl, int* linl, int* fcrl, int* lcrl);
// Writes the ten SGD parameters and marks the table modified; 0, 1 or 8 as above.
int SetParamSGD(QvdObject dataset, double* xor_, double* yor, double* azx, double* azy, float* dx, float* dy,
                int* finl, int* linl, int* fcrl, int* lcrl);
// The SEIS parameters NT, SZE, SUS and SIT of the first table; each text is
// copied into a buffer of QvdParamTextMax bytes (cut, always NUL-ended).
int GetParamSEIS(QvdObject dataset, int* nt, double* sze, char* status, char* site);

// Dictionary codes: the first seven characters of name; QvdDtTyp cuts the
// text at its first character that is not a letter or digit, the others
// make every such character a zero byte; the code when the dictionary's
// types (domains, attributes) hold it, else 0.
int QvdDtTyp(char const* name);
int QvdDtDom(char const* name);
int QvdDtAtt(char const* name);
// The code text of the attribute whose full name is name (case-sensitive); null when none.
char* QvdDtAttName2Code(char const* name);
// The loaded data dictionary; null before QvdInit.
QvdDictionary* _QvdDtDict(void);

// The base information of the current session's project for type (7
// characters at most), version and ident (15 each; "*" selects all):
// buffer receives a new block (malloc) of *length bytes (QvdBaseInfo), or
// nothing when the length is 0. 0, or the status of the failed exchange.
int QvdBaseGetInfoBuf(char const* type, char const* version, char const* ident, char** buffer, int* length);

}  // extern "C"

#endif
