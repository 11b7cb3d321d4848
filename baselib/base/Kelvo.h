#ifndef BASELIB_BASE_KELVO_H
#define BASELIB_BASE_KELVO_H

#include <cstdint>

// The start-up of the base library inside kelvoaccess. The first
// FS::getCluster of the process (the first catalog look-up) calls
// initialise, which joins the base library's error facility to the
// process-wide message facility (an error becomes Message::error, a warning
// Message::info, with the reporting routine as origin and the text printed
// as it stands; a fatal error prints a "FATAL:" block and the stack before
// the facility ends the process), switches usage accounting off for this
// system, runs the utility library's start-up (structure workspaces, site
// parameters, floating-point mode) and reads the memory-pool settings.
//
//   Kelvo::initialise();   // once; later calls change nothing
namespace Kelvo {

// Starts the base library when it is not started.
void initialise();
// Closes everything the file system holds; a later initialise starts anew.
void closedown();
// Nothing to do on this platform.
void setNTEnvironment();

}  // namespace Kelvo

#endif
