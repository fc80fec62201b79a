#pragma once

// Memory running out, where a test wants it: while one lives, the n-th allocation made on this
// thread (counting from 1 from its construction) fails. It fails in the allocation functions that
// the test program replaces, which ask `allows` before each allocation they may refuse: the C
// functions in AllocationCounter.cpp (malloc answers null, so operator new throws std::bad_alloc),
// or operator new itself in tests/clap/ReplacedOperatorNew.cpp (it throws std::bad_alloc).
class FailingAllocation
{
public:
    explicit FailingAllocation (long n)
    {
        made() = 0;
        failing() = n;
    }

    ~FailingAllocation() { failing() = 0; }

    // Whether the n-th allocation was made (and failed).
    bool failed() const { return made() >= failing(); }

    // Counts an allocation on this thread; false for the one that is to fail.
    static bool allows() noexcept { return failing() == 0 || ++made() != failing(); }

private:
    static long& failing() noexcept
    {
        thread_local long n = 0; // 0: none fails
        return n;
    }

    static long& made() noexcept
    {
        thread_local long n = 0;
        return n;
    }
};
