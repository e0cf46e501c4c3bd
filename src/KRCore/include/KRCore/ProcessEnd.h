#pragma once

namespace kr {

// Ends the process with `status` once main has torn down everything of its own
// (windows, the core, the application object), without running the exit
// handlers of the libraries the process loaded.
//
// Qt Multimedia 6.4 closes its sound-server connection in such a handler, from
// the exiting thread and without the lock of that connection's event thread,
// which still runs: whenever the server speaks at that moment (any client
// starting, stopping or changing a device, our own player's stream ending a
// moment before), the process aborts in libpulse or crashes. Every process that
// can have used Qt Multimedia ends through here.
//
// Nothing of ours relies on exit handlers: settings are written as they change,
// databases are closed by their owners, and ~QCoreApplication has waited for the
// global thread pool. Standard output is flushed here, and a sanitizer build
// still checks for leaks (as its own exit handler would).
[[noreturn]] void endProcess(int status);

// Runs what the teardown of a process's objects posted to the event loop,
// before the application object goes: ending a stream resumes the coroutine
// that followed it on a later turn of the loop, and that turn frees its frame
// and what the frame holds (the stream's queue among it). Discarded with the
// application object, such turns would leave the frames allocated for good.
// Called once the objects are gone and the loop has returned.
void finishPostedWork();

} // namespace kr
