#pragma once

#include <cstddef>
#include <string>
#include <zlib.h>

// One zlib stream for all the compressed bodies of a connection, reset between them: zlib or gzip data,
// inflated whole into a buffer that is kept for the next body.
class Inflater {
public:
    explicit Inflater(size_t limit);
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // False when the data does not inflate, or not within the limit.
    bool inflate(const char* data, size_t length);
    const char* data() const { return m_output.data(); }
    size_t size() const { return m_size; }

private:
    z_stream m_stream{};
    size_t m_limit;
    std::string m_output;
    size_t m_size = 0;
};
