#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

// Sends the standard error stream to a file for as long as it lives, so a
// test can read the messages written there.
class CStderrCapture
{
public:
    CStderrCapture()
    {
        char name[] = "/tmp/corvane-stderr-XXXXXX";
        const int fd = ::mkstemp(name);
        m_path = name;
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~CStderrCapture()
    {
        restore();
        ::unlink(m_path.c_str());
    }

    CStderrCapture(const CStderrCapture &) = delete;
    CStderrCapture &operator=(const CStderrCapture &) = delete;

    // Restores the stream and returns all that was written meanwhile.
    std::string text()
    {
        restore();
        std::ifstream in(m_path);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    std::string m_path;
    int m_saved = -1;
};
