#pragma once

class QProcess;

// Ctrl+C typed at a running program's console: SIGINT on Linux; on Windows the console's own
// CTRL_C_EVENT, sent from that console, which the test joins for the moment it sends the event.
void PressCtrlC(const QProcess &process);
