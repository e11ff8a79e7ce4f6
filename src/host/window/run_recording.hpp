#pragma once
// Every window run is recorded by default: into the recordings folder, one file a run, unless
// the command line names its own file (--record), asks for none (--no-record), the settings keep
// none ([keep] recordings = 0), or the run watches a recording.
#include "host/options.hpp"

namespace host {

// The options with the run's recording path set, after the folder was made and pruned to its
// bound (the last `recordings_kept` runs, this one included, plus every run the hall of fame
// holds). A folder that cannot be made is said, and the run goes on unrecorded.
Options with_run_recording(const Options& options, bool watching);

}  // namespace host
