#pragma once

// Memory running out, where a test wants it: while one lives, the n-th allocation made on this
// thread (counting from 1 from its construction) fails, and with `Lasting::yes` every one after it
// too, as when memory stays exhausted. It fails in the allocation functions that the test program
// replaces, which ask `allows` before each allocation they may refuse: the C functions in
// AllocationCounter.cpp (malloc answers null, so operator new throws std::bad_alloc), or operator
// new itself in tests/clap/ReplacedOperatorNew.cpp (it throws std::bad_alloc).
class FailingAllocation
{
public:
    enum class Lasting
    {
        no,
        yes
    };

    explicit FailingAllocation (long n, Lasting lasting = Lasting::no)
    {
        made() = 0;
        failing() = n;
        lastingFailure() = lasting == Lasting::yes;
    }

    ~FailingAllocation()
    {
        failing() = 0;
        lastingFailure() = false;
    }

    // Whether the n-th allocation was made (and failed).
    bool failed() const { return made() >= failing(); }

    // Counts an allocation on this thread; false for one that is to fail.
    static bool allows() noexcept
    {
        if (failing() == 0 || exempt())
            return true;

        const auto count = ++made();
        return count < failing() || (count > failing() && ! lastingFailure());
    }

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

    static bool& lastingFailure() noexcept
    {
        thread_local bool lasting = false;
        return lasting;
    }
};
