// Fault reports of the network library. A report describes what went wrong with the
// connection or a frame; it never carries a message body (some bodies hold passwords).
#pragma once

// Installs the function that receives the reports; nullptr restores the default, which
// drops them. Reports are made on the thread that calls Connect, SendMsg or Poll.
void SetNetErrorHook(void (*hook)(const char* text));
