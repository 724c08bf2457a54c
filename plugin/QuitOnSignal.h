#pragma once

namespace marovel
{
// Makes SIGINT (Ctrl-C in a terminal), SIGTERM (kill, logout) and SIGHUP (the
// terminal closed, an SSH connection dropped; unless started under nohup) ask
// the running application to quit the way closing its window does: the standalone
// app saves the plug-in state, then shuts down normally. The signal handler
// only writes a byte to a pipe; the quit request runs on the message thread.
// Call on the message thread, after JUCE has installed its own SIGINT handler
// (which would quit without saving). The handlers stay for the rest of the
// process, through shutdown, so a second signal while quitting is absorbed.
// Calls after the first do nothing. Linux only; elsewhere it does nothing.
void quitOnTerminationSignals();
} // namespace marovel
