#ifndef CLIENT_CAPI_H
#define CLIENT_CAPI_H

// The process-wide settings of the data-access layer and the user's project
// choices kept in the home directory: which kinds of project access are
// built in, the switch that turns the Kelvo data server off, the
// data-browser flag, the Tamsu settings, the horizon time attribute, the
// default project and the recently used project lists. The state is
// unguarded: the functions are for the library's one calling thread.

#include <list>
#include <vector>

#include "framework/ProjectDescription.h"
#include "utility/DataType.h"
#include "utility/hString.h"
#include "utility/hUCString.h"

namespace Capi {

// Tamsu attribute-name conversion: the raw Qvd name, blanks replaced by
// '.', or the dictionary code of the name.
enum eAttributeConversion : int { RawName = 1, DottedName = 2, CodedName = 3 };
// The Tamsu data-conversion value; the Tamsu stores interpret it.
enum eDataConversion : int {};

// CAPI_DISABLEKELVODATASERVER as a non-zero decimal number, read at the
// first call and remembered.
bool disableKelvoDataServer();
void setDataBrowserActive(bool active);
bool isDataBrowserActive();
// In-process Tamsu access is built in: true.
bool haveCapiTam();
// RELEASE is set and names an existing file or directory.
bool haveCapiKelvo();
// True.
bool haveAnyCapiKelvo();
// False.
bool haveCapiHesk();
// Empties servers and fills it with the Tamsu server names.
void getCapiTamAvailableServers(std::list<hString>& servers);
// The Tamsu default server.
hString getDefaultCapiTamServer();
// The Tamsu conversion modes; the setters answer the previous value.
eAttributeConversion setAttributeConversion(eAttributeConversion mode);
eAttributeConversion getAttributeConversion();
eDataConversion setDataConversion(eDataConversion value);
eDataConversion getDataConversion();
// The hiding of the synthetic end value of velocity functions; the setter
// answers the previous flag.
bool hideCapiTam9999(bool hide);
bool isCapiTam9999Hidden();
// hINT32 ("HTIME") or hFLOAT32 ("HORIZONFLOATVALUES"); any other type is
// fatal and changes nothing.
void setHorizonTimesType(DataType type);
DataType getHorizonTimesType();
hUCString const& getHorizonTimeName();
// The first line of ~/.hproject, else the Kelvo project of ~/.project's
// first word, else empty.
hString getDefaultProjectString();
// The default project string parsed; empty for a blank string, the
// in-process project type for a string without a type.
ProjectDescription getDefaultProjectName();
// Writes the first maxCount descriptions (those without a type skipped) to
// the list file "~/.<listName>"; false when HOME is missing, the list name
// is blank or leaves the home directory, or the file cannot be written.
bool setHProjectList(std::vector<ProjectDescription> const& list, int const& maxCount, hString const& listName);
// Reads up to maxCount distinct typed descriptions from that list file;
// empty when it cannot be read.
std::vector<ProjectDescription> getHProjectList(int const& maxCount, hString const& listName);
// No effect.
void setJobStageHook();
// No effect: the outputs keep their values.
void getJobKeys(long long& jobID, int& jobStep);

}  // namespace Capi

#endif
