#pragma once

#include <cstddef>

// Counts the calls of operator new on the calling thread while a counter is
// alive, so that a test can show a path does not allocate.
class CAllocationCount
{
public:
    CAllocationCount();
    ~CAllocationCount();
    std::size_t count() const;
};
