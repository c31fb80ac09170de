#pragma once

#include <cstdio>
#include <string>

// The debug file of one query object: a ring of 40 files "db_<name>_<n>.txt"
// in the TEMP folder per instance name. Every run that writes at least one
// line starts the next free file and removes the one after it, so a single
// gap in the ring always follows the newest file.
class CDBdebugFile
{
public:
    static constexpr int RingSize = 40;

    CDBdebugFile() = default;
    ~CDBdebugFile();

    CDBdebugFile(const CDBdebugFile &) = delete;
    CDBdebugFile &operator=(const CDBdebugFile &) = delete;

    // Appends the text verbatim and flushes. The file is chosen on the first
    // write; when none can be created the text is dropped and the next write
    // tries again.
    void write(const std::string &instanceName, const std::string &text);

    // The file name of ring position n for an instance name, in the TEMP folder.
    static std::string fileName(const std::string &instanceName, int n);

    bool isOpen() const { return m_file != nullptr; }
    const std::string &path() const { return m_path; }

private:
    bool openNext(const std::string &instanceName);

    std::FILE *m_file = nullptr;
    std::string m_path;
};
