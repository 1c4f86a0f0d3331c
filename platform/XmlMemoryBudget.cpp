/*
 * Backs expat's allocations with malloc blocks that carry their own size in front, so that release
 * and reallocate know how much to take off the budget. The budget in force is a thread-local
 * pointer that Charge objects swap in and restore in nested order. With no Charge alive, memory is
 * still handed out, but uncounted.
 */
#include "platform/XmlMemoryBudget.h"

#include <cstdlib>
#include <utility>

namespace {

thread_local XmlMemoryBudget* charged = nullptr;

// Each block starts with its size, padded so that what follows keeps malloc's alignment.
constexpr size_t headerBytes = alignof(std::max_align_t);

size_t& sizeOf(void* base) {
    return *static_cast<size_t*>(base);
}

void* payloadOf(void* base) {
    return static_cast<char*>(base) + headerBytes;
}

void* baseOf(void* payload) {
    return static_cast<char*>(payload) - headerBytes;
}

} // namespace

XmlMemoryBudget::Charge::Charge(XmlMemoryBudget& budget) : m_previous(std::exchange(charged, &budget)) {}

XmlMemoryBudget::Charge::~Charge() {
    charged = m_previous;
}

void* XmlMemoryBudget::allocate(size_t size) {
    // The second test keeps headerBytes + size from wrapping round to a small block.
    if ((charged && !charged->admits(size)) || size > SIZE_MAX - headerBytes)
        return nullptr;
    void* base = std::malloc(headerBytes + size);
    if (!base)
        return nullptr;
    sizeOf(base) = size;
    if (charged)
        charged->m_held += qsizetype(size);
    return payloadOf(base);
}

void* XmlMemoryBudget::reallocate(void* block, size_t size) {
    if (!block)
        return allocate(size);
    const size_t old = sizeOf(baseOf(block));
    // Only growth asks for room: from 100 to 160 bytes needs 60. After a null answer the old block
    // and its count stand unchanged.
    if ((charged && size > old && !charged->admits(size - old)) || size > SIZE_MAX - headerBytes)
        return nullptr;
    void* base = std::realloc(baseOf(block), headerBytes + size);
    if (!base)
        return nullptr;
    sizeOf(base) = size;
    if (charged)
        charged->m_held += qsizetype(size) - qsizetype(old);
    return payloadOf(base);
}

void XmlMemoryBudget::release(void* block) {
    if (!block)
        return;
    void* base = baseOf(block);
    if (charged)
        charged->m_held -= qsizetype(sizeOf(base));
    std::free(base);
}
