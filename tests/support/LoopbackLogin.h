// Logging a test's connection in to the loopback world, which ignores every request
// before a successful login.
#pragma once

#include <gtest/gtest.h>

class INetHandler;

namespace test {

// Sends the login request of the sample's road account (or the one given) on a connected
// handler and polls it until the server accepts; the accepted reply reaches the
// handler's other receivers too.
::testing::AssertionResult LogInLoopback(INetHandler& net, const char* account = "dancer1",
                                         const char* password = "step1234");

} // namespace test
