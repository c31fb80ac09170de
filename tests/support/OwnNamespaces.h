#pragma once

// Cases that bind the program's fixed ports or find and end processes by name
// run only inside network and process namespaces of their own (netns-run.sh),
// where the test program is process 1. Started by hand outside, such a case is
// skipped. Registered to run inside (corvane_netns_test sets
// CORVANE_NETNS_REQUIRED), finding itself outside is a failure: a skip there
// would pass without testing anything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

inline bool insideOwnNamespaces()
{
    return ::getpid() == 1;
}

inline bool ownNamespacesRequired()
{
    const char *required = std::getenv("CORVANE_NETNS_REQUIRED");
    return required && *required && std::string(required) != "0";
}

// In a test body or SetUp: returns from it unless inside the namespaces.
#define CORVANE_REQUIRE_OWN_NAMESPACES(reason)                                                                   \
    do {                                                                                                         \
        if (!insideOwnNamespaces()) {                                                                            \
            if (ownNamespacesRequired())                                                                         \
                FAIL() << "registered to run in its own namespaces, but is not process 1 there: " << (reason);  \
            GTEST_SKIP() << (reason) << ": run it through netns-run.sh";                                         \
        }                                                                                                        \
    } while (0)
