// Threads that come and go one after another, each doing the same kind of work: the window
// runtime starts one for every window procedure. What such a thread lets go of and the next
// one asks for again (an idle database connection with its cache and prepared statements) may
// be kept for it instead of being closed and opened anew; other threads keep their own.
#pragma once

namespace core {

// Marks the calling thread as one of a succession (the window runtime marks its threads).
void markSuccessionThread();
// Whether the calling thread was marked.
bool successionThread();

}  // namespace core
