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
    static bool allows() noexcept { return failing() == 0 || exempt() || ++made() != failing(); }

    // While one lives, this thread's allocations are neither counted nor failed: a test host's own
    // bookkeeping inside its callbacks, which a real host does on memory of its own and never lets
    // throw into the plug-in.
    class Exempt
    {
    public:
        Exempt() noexcept : was (exempt()) { exempt() = true; }
        ~Exempt() { exempt() = was; }

        Exempt (const Exempt&) = delete;
        Exempt& operator= (const Exempt&) = delete;

    private:
        const bool was;
    };

private:
    static bool& exempt() noexcept
    {
        thread_local bool exempted = false;
        return exempted;
    }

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
