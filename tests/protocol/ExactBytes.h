#pragma once

#include <cstring>
#include <memory>
#include <string_view>

// A heap copy of a datagram with no spare byte after it, so that the address
// sanitizer reports any read past the end (a std::string would hide short
// over-reads in its own storage).
class ExactBytes
{
public:
    explicit ExactBytes(std::string_view bytes)
        : data_(new char[bytes.size()]), size_(bytes.size())
    {
        if (size_ > 0)
            std::memcpy(data_.get(), bytes.data(), size_);
    }

    std::string_view view() const { return {data_.get(), size_}; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_;
};
