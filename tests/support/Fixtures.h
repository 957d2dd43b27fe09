// Data the whole client needs in its working folder to start.
#pragma once

#include <string>

namespace test {

// Writes Datas.sai/Datas.sac holding nothing into the working folder (fails the test on
// error), so start-up finds its archive.
void WriteEmptyArchive();

// Writes config.dat saying windowed.
void WriteWindowedConfig();

} // namespace test
