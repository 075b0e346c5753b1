#pragma once

// Counting of heap allocations for tests and benchmarks that check a path allocates nothing. A binary that links
// tests_support_alloc gets global operator new and delete replacements that count every allocation per thread;
// memory itself still comes from malloc.

namespace korveld::testing
{

/// The calls of the global operator new (any form) the calling thread made since construction.
class AllocationCounter
{
public:
    AllocationCounter();
    long long Count() const;

private:
    long long mStart;
};

} // namespace korveld::testing
