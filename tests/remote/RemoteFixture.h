#pragma once

// An event loop and the simulated edge connector service on a free loopback
// port: the uploads of the tests go over real HTTP and are read back as the
// service unwrapped them.
#include "corvane-sim/SimEdgeService.h"
#include "remote/CEdgeConnector.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class RemoteFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CEdgeConnector::resetSharedState();
        std::string error;
        ASSERT_TRUE(m_service.start(0, error)) << error;
        ASSERT_TRUE(m_folder.isValid());
    }

    // Runs the event loop until the condition holds or the time is up.
    static bool waitFor(const std::function<bool()> &condition, int waitMs = 60000)
    {
        const QDeadlineTimer deadline(waitMs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    // An uploader pointed at the service.
    std::shared_ptr<CEdgeConnector> edge(const char *path = "api/upload")
    {
        auto connector = std::make_shared<CEdgeConnector>();
        connector->setHost("127.0.0.1");
        connector->setHostPort(m_service.port());
        connector->setEdgePath(path);
        connector->setTransferTimeout(2000);
        QObject::connect(connector.get(), &CEdgeConnector::edgeUploadDone, connector.get(),
                         [this](const QString &name, bool delivered) { m_done.push_back({name, delivered}); });
        return connector;
    }

    std::size_t arrived() const { return m_service.arrivals().size(); }
    bool waitForArrivals(std::size_t count) { return waitFor([&] { return arrived() >= count; }); }
    bool waitForDone(std::size_t count) { return waitFor([&] { return m_done.size() >= count; }); }

    struct tagDone
    {
        QString name;
        bool delivered;
    };

    int m_argc = 1;
    char m_name[8] = "remote";
    char *m_argv[2] = {m_name, nullptr};
    QCoreApplication m_application{m_argc, m_argv};
    sim::CSimEdgeService m_service;
    QTemporaryDir m_folder;
    std::vector<tagDone> m_done;
};
