#pragma once

#include <array>

// The sounder model types that can be registered in the system database by
// cloning the template rows, and deleted again. This list is the one source
// of the model table's "registrable" flag, so detection and the database
// agree on which sounders get their own processes.
//
// Type 1 is not here: it marks the template rows themselves.
inline constexpr std::array<int, 6> instantiableSounderTypes = {1830, 2040, 2041, 2042, 2045, 3020};

constexpr bool isInstantiableSounderType(int type)
{
    for (const int instantiable : instantiableSounderTypes) {
        if (instantiable == type)
            return true;
    }
    return false;
}
