#pragma once

#include <QString>

namespace PrivateNetwork {

// Moves this process, and the children it starts later, into a network of its own that has nothing but the
// loopback interface, so that nothing a program under test does leaves the machine. Call it first thing,
// while the process has one thread. Answers an error text, empty when it worked.
QString enter();

} // namespace PrivateNetwork
