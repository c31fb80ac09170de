// The edge outbox as it is read back from disk at start-up: whatever the file
// holds (a torn write, another program's file, junk), opening it neither
// crashes nor sends what this program did not write; an unreadable file is
// moved aside and a working outbox started.
#include "FuzzSupport.h"

#include "remote/COutbox.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath("edge-outbox.db");
    for (const QString &old : QDir(folder.path()).entryList(QDir::Files))
        QFile::remove(folder.filePath(old));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QString note;
    QString error;
    std::unique_ptr<remote::COutbox> outbox = remote::COutbox::open(path, &note, &error);
    FUZZ_CHECK(outbox != nullptr);
    for (const remote::tagOutboxItem &item : outbox->items()) {
        FUZZ_CHECK(item.seq > 0);
        FUZZ_CHECK(!item.key.isEmpty());
        FUZZ_CHECK(item.cls != remote::EdgeClass::File || !item.path.isEmpty());
        outbox->payload(item.seq);
    }
    remote::tagOutboxItem item;
    item.cls = remote::EdgeClass::Event;
    item.name = QStringLiteral("edgePUFullXml_S.xml");
    FUZZ_CHECK(outbox->enqueue(item, "x"));
    return 0;
}
