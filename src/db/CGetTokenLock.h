#pragma once

#include <string>

// The lock that serialises readers and writers of the token cache among the
// suite's processes and among the threads of one process: bytes 0 to 255 of
// the lock file, held from construction until the object goes.
//
// It is an open-file-description record lock (fcntl F_OFD_SETLK): it belongs
// to this object's own handle, so two threads of one process exclude each
// other as two processes do, and closing some other handle on the same file
// never drops it. It conflicts with the classic fcntl record locks other
// programs may take on the file.
class CGetTokenLock
{
public:
    static constexpr int Tries = 100;
    static constexpr int RetryDelayMs = 100;
    static constexpr long Length = 256;

    // Opens (creating and truncating) the lock file and tries the lock up to
    // Tries times, retryDelayMs apart.
    explicit CGetTokenLock(const std::string &path, int retryDelayMs = RetryDelayMs);
    ~CGetTokenLock();

    CGetTokenLock(const CGetTokenLock &) = delete;
    CGetTokenLock &operator=(const CGetTokenLock &) = delete;

    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};
