#include "db/CDBdebugFile.h"

#include "platform/DataFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Created 0666 and left to the umask (a group's data root keeps it the
// group's). Creates the file only when it does not exist yet, so that two processes of
// the same instance name never share one ring position. Null with errno set
// otherwise.
std::FILE *createNew(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    std::FILE *file = ::fdopen(fd, "w");
    if (!file)
        ::close(fd);
    return file;
}

} // namespace

CDBdebugFile::~CDBdebugFile()
{
    if (m_file)
        std::fclose(m_file);
}

std::string CDBdebugFile::fileName(const std::string &instanceName, int n)
{
    // A separator in the name would put the file into another folder.
    std::string name = instanceName;
    for (char &c : name) {
        if (c == '/')
            c = '_';
    }
    return platform::tempFolder().toStdString() + "/db_" + name + "_" + std::to_string(n) + ".txt";
}

bool CDBdebugFile::openNext(const std::string &instanceName)
{
    for (int n = 0; n < RingSize; ++n) {
        const std::string path = fileName(instanceName, n);
        std::FILE *file = createNew(path);
        if (!file) {
            if (errno == EEXIST)
                continue;
            return false; // the folder is missing or not writable: nothing to gain from the rest
        }
        ::unlink(fileName(instanceName, (n + 1) % RingSize).c_str());
        m_file = file;
        m_path = path;
        return true;
    }

    // A full ring (the gap was removed by hand): start again at 0.
    const std::string first = fileName(instanceName, 0);
    ::unlink(first.c_str());
    std::FILE *file = std::fopen(first.c_str(), "w");
    if (!file)
        return false;
    ::unlink(fileName(instanceName, 1).c_str());
    m_file = file;
    m_path = first;
    return true;
}

void CDBdebugFile::write(const std::string &instanceName, const std::string &text)
{
    if (!m_file && !openNext(instanceName))
        return;
    std::fwrite(text.data(), 1, text.size(), m_file);
    std::fflush(m_file);
}
