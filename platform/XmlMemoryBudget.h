#pragma once

#include <QtGlobal>

#include <cstddef>

// The bytes that one expat parser holds, counted through its memory functions: an allocation that would take
// them past the limit fails, and expat then ends the document with its out-of-memory error. Its tables keep
// every distinct name a document uses, so without a limit a reply of new names grows them without end.
// expat's memory functions take no user pointer: the budget charged is the one whose Charge is the innermost
// alive, so one is held around every call into expat that may allocate or free.
class XmlMemoryBudget {
public:
    explicit XmlMemoryBudget(qsizetype limit) : m_limit(limit) {}
    XmlMemoryBudget(const XmlMemoryBudget&) = delete;
    XmlMemoryBudget& operator=(const XmlMemoryBudget&) = delete;

    qsizetype held() const { return m_held; }

    class Charge {
    public:
        explicit Charge(XmlMemoryBudget& budget);
        ~Charge();
        Charge(const Charge&) = delete;
        Charge& operator=(const Charge&) = delete;

    private:
        XmlMemoryBudget* m_previous;
    };

    // expat's memory suite.
    static void* allocate(size_t size);
    static void* reallocate(void* block, size_t size);
    static void release(void* block);

private:
    bool admits(size_t more) const { return more <= size_t(m_limit - m_held); }

    const qsizetype m_limit;
    qsizetype m_held = 0;
};
