#pragma once

#include "TestNamespace.h"

// A chain of hosts in namespaces of the test's own, for traces: the test's thread (10.232.1.1,
// fd00:1::1), two routers and a destination (10.232.3.2, fd00:3::2), one link each:
//
//   test 10.232.1.1 -- 10.232.1.2 router1 10.232.2.1 -- 10.232.2.2 router2 10.232.3.1 -- 10.232.3.2
//   destination
//
// with fd00:N:: in place of 10.232.N. The routers answer at once, unlimited by rate; the first router
// drops everything for 10.232.8.0/24 and fd00:8::/64, answers "host unreachable" for 10.232.9.0/24 and
// "no route" for fd00:9::/64.
class RoutedNetwork : public TestNamespace {
public:
    enum Host { Router1, Router2, Destination };

    RoutedNetwork();
};
