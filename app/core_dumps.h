#pragma once

// A crashed program leaves no core file: its memory holds the server password, the WiFi key and
// the credentials key in clear, and a core file lands wherever the system puts it, readable by
// whoever reads crash reports. Called first thing by every program. False when the system refused
// (the program runs on; a core file would then be written as before). On Windows the same holds
// for its crash report: a crash ends the process at once, with no dialog waiting and no dump.
bool SuppressCoreDumps();
