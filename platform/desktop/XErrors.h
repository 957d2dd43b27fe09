// X errors on the desktop's and the tray's own connections (a window or a tray host gone
// between look-up and use) are noted and dropped; a window gone on any other connection is
// reported on stderr, and other errors there go to the handler that was there before.
// Xlib's default would end the process.
#pragma once

#include <X11/Xlib.h>

namespace plat::xerr {

// Installs the handler once and routes this connection's errors to it.
void Guard(Display* display);
void Unguard(Display* display);
// Errors seen on this connection since the last call.
int TakeErrorCount(Display* display);

} // namespace plat::xerr
