// End-of-run state that SafeExit consults.
//
// How it works: SafeExit (declared in core/exit.h) prints the verdict of
// brave or cautious reasoning for an exit code of 0, waits for Return under
// -wait, removes the database-support result file and exits.  A run that
// did no search (-instantiate) has no verdict to give: it says so here
// before it ends.
#ifndef VELMOR_DRIVER_EXIT_STATE_H
#define VELMOR_DRIVER_EXIT_STATE_H

namespace velmor::driver {

void SuppressVerdict();

}  // namespace velmor::driver

#endif
